#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
class QuorvelProcessor;

/** A parameter with a few discrete values: a title over a row of equal segments, one per value.
    A click sets the parameter to its segment as one host gesture and flashes the switch; a 50 ms
    timer keeps the lit segment in step with the parameter, whatever moved it. */
class SegmentSwitch : public juce::Component,
                      private juce::Timer
{
public:
    static constexpr int tickMs = 50;

    SegmentSwitch (QuorvelProcessor& processor, const juce::String& paramID, const juce::StringArray& options,
                   const juce::String& title);

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumSegments() const noexcept { return buttons.size(); }
    juce::TextButton* getSegment (int index) const noexcept { return buttons[index]; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    /** The outline's strength, 1 right after a click, falling by 0.12 a tick. */
    float getFlash() const noexcept { return flash; }

    /** One tick: lights the segment of the parameter's value and lets the flash fade. */
    void tick();

private:
    void timerCallback() override;
    void select (int index);

    QuorvelProcessor& processor;
    juce::String paramID;
    juce::Label titleLabel;
    juce::OwnedArray<juce::TextButton> buttons;
    float flash = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentSwitch)
};
} // namespace qv
