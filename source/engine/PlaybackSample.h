#pragma once

#include "engine/SampleData.h"
#include "engine/FadeCurves.h"
#include "engine/SampleEdits.h"

#include <memory>

namespace qv
{
/** The edit state a playback sample is built from: the sample's edits and the reverse switch. */
struct PlaybackEdits : SampleEdits
{
    bool reversed = false;
};

/** Where a playback copy was cut from its source: the trim range actually used and the direction. */
struct PlaybackLayout
{
    bool valid = false;
    int trimStart = 0;
    int length = 0;
    bool reversed = false;
};

struct PlaybackBuild
{
    std::shared_ptr<SampleData> sample; // hasLoop, loopStart and loopEnd carry the loop found
    PlaybackLayout layout;
};

/** Builds the trimmed, reversed, faded and loop-crossfaded copy of source. Message thread (it
    allocates); may throw std::bad_alloc. */
PlaybackBuild buildPlaybackSample (const SampleData& source, const PlaybackEdits& edits);

/** As above, but when the edits leave the audio as it is (whole sample, forward, no fades, loop
    off) the playback sample is the source record itself: records never change once published, so
    sharing one is safe and spares a copy of up to 184 MB. Message thread; may throw std::bad_alloc. */
PlaybackBuild buildPlaybackSample (const std::shared_ptr<SampleData>& source, const PlaybackEdits& edits);

/** Maps a loop in frames of a playback copy back to frames of its source. Any thread. */
LoopRegion mapLoopToSource (const PlaybackLayout& layout, int loopStart, int loopEnd) noexcept;
} // namespace qv
