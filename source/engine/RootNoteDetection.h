#pragma once

#include <optional>
#include <vector>

namespace qv
{
struct SampleData;

/** Estimates the root note of frames [startFrame, endFrame) of the sample; a start below 0 means 0
    and an end below 1 means the end of the sample. Gives nothing unless the windows agree.
    Any thread but the audio thread (it allocates for input above 48 kHz). */
std::optional<int> detectRootNote (const SampleData& sample, int startFrame, int endFrame);

/** The agreed note of a set of per-window estimates (fractional MIDI notes), or nothing when they
    do not agree. Exposed for testing the agreement rule on its own. Any thread. */
std::optional<int> findConsensusNote (std::vector<double> estimates);
} // namespace qv
