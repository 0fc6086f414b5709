#pragma once

#include "editor/widgets/CompactSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qv
{
class QuorvelProcessor;

/** A continuous parameter's control: a title over a rotary knob with an editable value box,
    tied to its parameter so that host automation, presets and the knob move together. */
class ParamKnob : public juce::Component
{
public:
    /** An id the parameter tree does not know leaves the knob free and bound to nothing. */
    ParamKnob (QuorvelProcessor& processor, const juce::String& paramID, const juce::String& labelText);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getLabel() noexcept { return label; }
    CompactSlider& getSlider() noexcept { return slider; }

private:
    juce::Label label;
    CompactSlider slider;
    // Last, so that it lets go of the slider before the slider goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamKnob)
};
} // namespace qv
