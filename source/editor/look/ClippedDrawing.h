#pragma once

#include <juce_graphics/juce_graphics.h>

// Drawing that does no work for pixels outside what is being repainted: a control that ticks
// repaints a small part of a large panel, and the panel's shapes and texts elsewhere need not be
// rasterised for it. Every pixel drawn is the pixel the plain call draws.
namespace qv::clipped
{
/** Whether a rounded rectangle covers in full every pixel being repainted: they all lie inside it,
    away from its corners and its anti-aliased edges. */
inline bool coversRepaint (const juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    return area.reduced (cornerSize).contains (g.getClipBounds().toFloat());
}

/** Fills a rounded rectangle. Where only its inside is being repainted, those pixels are covered in
    full either way: a plain rectangle then fills them without tracing the rounded outline. */
inline void fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    if (coversRepaint (g, area, cornerSize))
        g.fillRect (area);
    else
        g.fillRoundedRectangle (area, cornerSize);
}

/** Whether anything drawn within the area (and a margin for anti-aliasing and glyph overhangs)
    could reach the pixels being repainted. */
inline bool reaches (const juce::Graphics& g, juce::Rectangle<float> area, float margin = 2.0f)
{
    return g.clipRegionIntersects (area.expanded (margin).getSmallestIntegerContainer());
}
} // namespace qv::clipped
