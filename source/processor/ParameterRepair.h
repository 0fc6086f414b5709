#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qv
{
/** Hands a saved parameter tree to the parameter tree: nothing without a valid one. Every
    parameter ends with a finite value, and states from before "lofiMix" and "reverseOn" existed
    get a full lofi mix and no reverse. Caller holds the processor's state lock. */
void restoreParameters (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& saved);
} // namespace qv
