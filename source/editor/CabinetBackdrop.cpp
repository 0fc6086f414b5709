/*
 * Paints the editor's backdrop in layers, back to front: fill, artwork, panels, then the drag tint
 * and frame, so the order of the calls decides what covers what.
 */
#include "editor/CabinetBackdrop.h"

#include "editor/QuorvelEditor.h"
#include "editor/look/Colours.h"

#include <QuorvelArtwork.h>

namespace qv
{
juce::Image loadCabinetArtwork()
{
    return juce::ImageCache::getFromMemory (QuorvelArtwork::cabinet_png, QuorvelArtwork::cabinet_pngSize);
}

int dragFrameThickness (int width) noexcept
{
    return juce::jmax (2, width / 300);
}

void paintCabinet (juce::Graphics& g, int width, int height, int designHeight, const juce::Image& artwork, bool dragHover)
{
    g.fillAll (juce::Colour (colours::background));

    if (artwork.isValid())
        g.drawImage (artwork, 0, 0, width, height, 0, 0, design::width, designHeight);

    {
        // Limits the scaling to the panels; the drag frame below is drawn in unscaled pixels.
        const juce::Graphics::ScopedSaveState saved (g);
        // Width alone sets the scale on both axes, so the panels keep their proportions whatever
        // the height, while the artwork stretches to fill it.
        g.addTransform (juce::AffineTransform::scale ((float) width / (float) design::width));
        for (const auto& panel : design::panels)
        {
            g.setColour (juce::Colour (panel.colour));
            g.fillRoundedRectangle (panel.bounds.toRectangle().toFloat(), panel.cornerSize);
        }
    }

    if (dragHover)
    {
        g.fillAll (colours::withAlpha (colours::cyan, (juce::uint8) 31));
        g.setColour (juce::Colour (colours::cyan));
        g.drawRect (0, 0, width, height, dragFrameThickness (width));
    }
}
} // namespace qv
