/*
 * Paints an empty screen in layers: a dark bezel, a thin cyan line just inside its edge, then the
 * glass with a vertical gradient. The glass rectangle comes from getScreenArea.
 */
#include "editor/panels/CrtWaveform.h"

#include "editor/look/Colours.h"

namespace qv
{
CrtWaveform::CrtWaveform (QuorvelProcessor& processorToUse) : processor (processorToUse) {}

juce::Rectangle<float> CrtWaveform::getScreenArea() const noexcept
{
    // A component of 300 by 200 has a glass of 286 by 188; one smaller than the margins gets an
    // empty glass.
    return { 7.0f, 6.0f, (float) juce::jmax (0, getWidth() - 14), (float) juce::jmax (0, getHeight() - 12) };
}

void CrtWaveform::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.setColour (juce::Colour (0xFC000000));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 25.0f);

    g.setColour (colours::withAlpha (colours::cyan, (juce::uint8) 76));
    g.drawRoundedRectangle (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f), 23.0f, 1.5f);

    const auto screen = getScreenArea();
    // Both ends share one x, which makes the gradient run straight down from the glass's top edge
    // to its bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF001823), screen.getCentreX(), 6.0f,
                                             juce::Colour (colours::background), screen.getCentreX(),
                                             screen.getHeight() + 6.0f, false));
    g.fillRoundedRectangle (screen, 20.0f);
}
} // namespace qv
