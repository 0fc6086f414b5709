#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
/** The cabinet artwork compiled into the module (1421 x 1107 pixels), loaded once through the
    image cache; invalid when the embedded picture cannot be decoded. */
juce::Image loadCabinetArtwork();

/** Where the cabinet (1421 x designHeight design units) lies in a window of width x height pixels:
    the whole window when the window has the cabinet's proportions to within a pixel, else the
    largest area of those proportions that fits, centred, so that a host imposing another shape
    never stretches one axis more than the other. */
juce::Rectangle<int> cabinetArea (int width, int height, int designHeight);

/** The scale of the design canvas in a window: the larger of the two that fit; 0 for an empty window. */
float cabinetScale (int width, int height, int designHeight);

/** Paints what lies behind the editor's controls over a window of width x height pixels: the
    background, the top designHeight rows of the artwork stretched over the cabinet's area, the
    opaque panels in design coordinates scaled to that area, and, while a file drag hovers, a cyan
    tint and frame over the whole window. */
void paintCabinet (juce::Graphics& g, int width, int height, int designHeight, const juce::Image& artwork, bool dragHover);

/** The drag frame's line thickness at a window width: 2 up to 899 pixels, width / 300 beyond. */
int dragFrameThickness (int width) noexcept;
} // namespace qv
