/*
 * Shows a parameter as a row of buttons and keeps the parameter as the one source of truth. A
 * click goes through select() to the parameter, and tick(), called by select() and by the timer,
 * reads the value back to decide which button is lit. Button index and plain parameter value are
 * the same number, so the options must be given in value order starting at 0.
 */
#include "editor/widgets/SegmentSwitch.h"

#include "editor/look/Colours.h"
#include "editor/look/Fonts.h"
#include "editor/look/PixelCache.h"
#include "processor/QuorvelProcessor.h"

#include <cmath>

namespace qv
{
SegmentSwitch::SegmentSwitch (QuorvelProcessor& processorToUse, const juce::String& id,
                              const juce::StringArray& options, const juce::String& title)
    : processor (processorToUse), paramID (id)
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (makeFont (12.5f, true));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (colours::switchTitle));
    addAndMakeVisible (titleLabel);

    for (int i = 0; i < options.size(); ++i)
    {
        auto* button = buttons.add (new juce::TextButton (options[i]));
        button->setButtonText (options[i]);
        // A click must not light the button itself: tick() lights it once the parameter holds the
        // value, so the two cannot disagree.
        button->setClickingTogglesState (false);
        button->setRadioGroupId (0);
        button->setComponentID (paramID + "_" + juce::String (i));
        button->onClick = [this, i] { select (i); };
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (colours::background));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (colours::white));
        addAndMakeVisible (button);
    }

    // The tick repaints the whole switch: while neither the flash nor a segment changed, that is
    // a copy of its picture.
    setCachedComponentImage (new PixelCache (*this, [this] { return lookBits (flash); }));
    startTimer (tickMs);
}

void SegmentSwitch::select (int index)
{
    if (auto* parameter = processor.getParameterTree().getParameter (paramID))
    {
        // The index is taken as a plain value, fitted to the parameter's range and steps, then
        // normalised for the host: in a linear range of 0 to 2, segment 1 is sent as 0.5.
        const float plain = parameter->getNormalisableRange().snapToLegalValue ((float) index);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        parameter->endChangeGesture();
    }

    flash = 1.0f;
    // Lights the new segment at once instead of up to 50 ms later. It also takes the first fade
    // step, so the first paint sees a flash of 0.88.
    tick();
}

void SegmentSwitch::tick()
{
    if (const auto* value = processor.getParameterTree().getRawParameterValue (paramID))
    {
        // Rounds to the nearest segment and holds the result inside the row: with three segments,
        // 1.6 and 5.0 both light the last one. The inner maximum keeps the limits in order when
        // there are no buttons.
        const int lit = juce::jlimit (0, juce::jmax (0, buttons.size() - 1),
                                      (int) std::nearbyint (value->load (std::memory_order_relaxed)));
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setToggleState (i == lit, juce::dontSendNotification);
    }

    flash = juce::jmax (0.0f, flash - 0.12f);
    repaint();
}

void SegmentSwitch::timerCallback()
{
    tick();
}

void SegmentSwitch::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.setColour (juce::Colour (colours::widgetFace));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    if (flash > 0.0f)
    {
        g.setColour (colours::withAlpha (colours::cyan, flash * 0.75f));
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 5.0f, 2.0f);
    }
}

void SegmentSwitch::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const int labelHeight = juce::jmin (height, 17);
    titleLabel.setBounds (0, 0, width, labelHeight);

    // Whole pixels only: 100 px over three segments gives 33 each, and the pixel left over stays
    // empty at the right.
    const int segmentWidth = width / juce::jmax (1, buttons.size());
    int x = 0;
    int remaining = width;
    for (auto* button : buttons)
    {
        const int w = juce::jmin (segmentWidth, remaining);
        button->setBounds (x + 1, labelHeight + 1, juce::jmax (0, w - 2), juce::jmax (0, height - labelHeight - 2));
        x += w;
        remaining -= w;
    }
}
} // namespace qv
