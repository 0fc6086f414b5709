#pragma once

#include "engine/SampleData.h"

#include <optional>

namespace qv
{
/** A sustain loop in frames of a playback copy. */
struct LoopFrames
{
    int start = 0;
    int end = 0;
};

/** The rising zero crossing (channel sum goes from <= 0 to > 0) nearest to position, searched
    alternately after and before it within radius frames; the clamped position when there is none.
    Any thread. */
int findNearestZeroCrossing (const SampleData& sample, int position, int radius);

/** The sustain loop found from the copy's loudness: it ends at the last loud window and starts
    about 150 ms earlier, both on rising zero crossings; nothing for a copy too short or too quiet.
    Any thread but the audio thread (it allocates). */
std::optional<LoopFrames> findAutomaticLoop (const SampleData& copy);

/** Fades the frames before the loop end into the frames before the loop start, so that playing on
    from the end at the start continues the waveform. The two ranges never overlap. Any thread. */
void crossfadeLoop (juce::AudioBuffer<float>& buffer, LoopFrames loop, double sampleRate) noexcept;
} // namespace qv
