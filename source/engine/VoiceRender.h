#pragma once

#include "engine/EngineVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qv
{
/** Mixes one voice into output samples [first, first + count): ratios[i] is the tune and bend
    ratio of output sample i. Ends the voice (active = false) once it has played out. Audio thread. */
void renderVoice (EngineVoice& voice, const float* ratios, juce::AudioBuffer<float>& output, int first, int count) noexcept;
} // namespace qv
