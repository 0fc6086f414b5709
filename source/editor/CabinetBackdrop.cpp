#include "editor/CabinetBackdrop.h"

#include "editor/CabinetLayout.h"
#include "editor/look/Colours.h"

#include <QuorvelArtwork.h>

namespace qv
{
juce::Image loadCabinetArtwork()
{
    return juce::ImageCache::getFromMemory (QuorvelArtwork::cabinet_png, QuorvelArtwork::cabinet_pngSize);
}

float cabinetScale (int width, int height, int designHeight)
{
    return juce::jmax (0.0f, juce::jmin ((float) height / (float) designHeight, (float) width / (float) design::width));
}

juce::Rectangle<int> cabinetArea (int width, int height, int designHeight)
{
    const float scale = cabinetScale (width, height, designHeight);
    const float cabinetWidth = (float) design::width * scale;
    const float cabinetHeight = (float) designHeight * scale;

    // Within a pixel the cabinet fills the window: the window sizes it asks for itself round to
    // whole pixels on one axis.
    const int areaWidth = (float) width - cabinetWidth < 1.0f ? width : juce::roundToInt (cabinetWidth);
    const int areaHeight = (float) height - cabinetHeight < 1.0f ? height : juce::roundToInt (cabinetHeight);
    return { (width - areaWidth) / 2, (height - areaHeight) / 2, areaWidth, areaHeight };
}

int dragFrameThickness (int width) noexcept
{
    return juce::jmax (2, width / 300);
}

void paintCabinet (juce::Graphics& g, int width, int height, int designHeight, const juce::Image& artwork, bool dragHover)
{
    g.fillAll (juce::Colour (colours::background));

    const auto area = cabinetArea (width, height, designHeight);
    if (artwork.isValid())
        g.drawImage (artwork, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, design::width,
                     designHeight);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::scale ((float) area.getWidth() / (float) design::width)
                            .translated ((float) area.getX(), (float) area.getY()));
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
