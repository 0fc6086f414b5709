#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
class QuorvelProcessor;

/** The arcade screen in the middle of the cabinet: a dark curved glass in its bezel, on which the
    loaded sample is shown. */
class CrtWaveform : public juce::Component
{
public:
    explicit CrtWaveform (QuorvelProcessor& processor);

    void paint (juce::Graphics& g) override;

    /** The glass inside the bezel, in the component's coordinates. */
    juce::Rectangle<float> getScreenArea() const noexcept;

private:
    [[maybe_unused]] QuorvelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrtWaveform)
};
} // namespace qv
