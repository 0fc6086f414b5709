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

/** The cyan tint and frame over a window of width x height pixels while a file drag hovers. */
void paintDragHover (juce::Graphics& g, int width, int height);

/** What lies behind the editor's controls, painted once per window size into an image at the
    screen's pixel scale and copied from there: every repaint of a control that ticks copies the
    few pixels under it instead of scaling the artwork and filling the panels again. The drag tint
    is painted over the copy. Message thread. */
class CabinetBackdrop
{
public:
    CabinetBackdrop();

    /** As paintCabinet with the compiled-in artwork. */
    void paint (juce::Graphics& g, int width, int height, int designHeight, bool dragHover);

private:
    struct Shape
    {
        int width = 0, height = 0, designHeight = 0;
        float pixelScale = 0.0f;

        bool operator== (const Shape& other) const noexcept
        {
            return width == other.width && height == other.height && designHeight == other.designHeight
                   && pixelScale == other.pixelScale;
        }
    };

    static constexpr int copyTile = 256;

    void paintIntoCache (const Shape& shape);
    void copyCacheInto (juce::Graphics& g, const Shape& shape) const;
    void copyPart (juce::Graphics& g, juce::Rectangle<int> tile) const;

    juce::Image artwork;
    juce::Image cached;
    Shape cachedShape;
};
} // namespace qv
