/*
 * Draws a round badge that follows one on/off parameter by polling it. A timer drives tick(),
 * which compares the parameter with the state last seen, starts or fades the pulse and asks for a
 * repaint; paint() then works from those two stored values and the component's size.
 */
#include "editor/widgets/CoreMedallion.h"

#include "editor/look/Colours.h"
#include "editor/look/Fonts.h"
#include "editor/look/PixelCache.h"
#include "processor/Parameters.h"
#include "processor/QuorvelProcessor.h"

namespace qv
{
CoreMedallion::CoreMedallion (QuorvelProcessor& processorToUse) : processor (processorToUse)
{
    setInterceptsMouseClicks (false, false);
    // Read before the timer starts, so a medallion created with the switch already on shows it lit
    // without a pulse.
    wasOn = readOn();
    // The tick repaints the medallion: at rest, a copy of its picture. The ring follows the
    // switch, the glow the pulse.
    setCachedComponentImage (
        new PixelCache (*this, [this] { return (wasOn ? (juce::int64) 1 << 32 : 0) | lookBits (flash); }));
    startTimer (tickMs);
}

bool CoreMedallion::readOn() const
{
    return isSwitchedOn (processor.getParameterTree(), ParamIds::lofiOn);
}

void CoreMedallion::tick()
{
    if (const bool on = readOn(); on != wasOn)
    {
        wasOn = on;
        flash = 1.0f;
    }

    // The fade also runs in the tick that set the pulse to 1, so the first repaint shows 0.965;
    // after 29 ticks, just under a second, it is 0.
    flash = juce::jmax (0.0f, flash - 0.035f);
    repaint();
}

void CoreMedallion::timerCallback()
{
    tick();
}

void CoreMedallion::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const juce::Rectangle<float> ring (7.0f, 7.0f, juce::jmax (0.0f, w - 14.0f), juce::jmax (0.0f, h - 14.0f));

    if (wasOn)
    {
        // The glow reaches 5 px beyond the ring at rest, up to 9 px in the pulse.
        const float e = flash * 4.0f + 5.0f;
        g.setColour (colours::withAlpha (colours::pink, flash * 0.22f + 0.18f));
        g.fillEllipse (7.0f - e, 7.0f - e, juce::jmax (0.0f, w - 14.0f + 2.0f * e),
                       juce::jmax (0.0f, h - 14.0f + 2.0f * e));
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 230));
    g.fillEllipse (ring);

    const auto ringColour = wasOn ? juce::Colour (colours::pink) : juce::Colour::fromRGB (102, 92, 69).withAlpha (0.45f);
    g.setColour (ringColour);
    g.drawEllipse (ring, 2.0f);

    g.setFont (makeFont (14.0f, true));
    g.drawFittedText ("9.31\nCORE", ring.toNearestInt(), juce::Justification::centred, 2, 0.0f);
}
} // namespace qv
