#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
/** The cabinet artwork compiled into the module (1421 x 1107 pixels), loaded once through the
    image cache; invalid when the embedded picture cannot be decoded. */
juce::Image loadCabinetArtwork();

/** Paints what lies behind the editor's controls over an area of width x height pixels: the
    background, the top designHeight rows of the artwork stretched over it, the opaque panels in
    design coordinates scaled by width / 1421, and, while a file drag hovers, a cyan tint and frame. */
void paintCabinet (juce::Graphics& g, int width, int height, int designHeight, const juce::Image& artwork, bool dragHover);

/** The drag frame's line thickness at a window width: 2 up to 899 pixels, width / 300 beyond. */
int dragFrameThickness (int width) noexcept;
} // namespace qv
