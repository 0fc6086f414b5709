#pragma once

#include "engine/EngineVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qv
{
/** The per-voice path: mixes one voice into output samples [first, first + count), passing each
    source frame through the voice's own cascade and reading each output sample's frame at once.
    ratios[i] is the tune and bend ratio of output sample i. Ends the voice (active = false) once
    it has played out. Any number of source frames per output sample. Audio thread. */
void renderVoice (EngineVoice& voice, const float* ratios, juce::AudioBuffer<float>& output, int first, int count) noexcept;
} // namespace qv
