#pragma once

#include "engine/SampleData.h"

#include <memory>

namespace qv
{
/** The active sustain loop as the editor and the library see it, in frames of the loaded sample. */
struct LoopRegion
{
    bool valid = false;
    double start = 0.0;
    double end = 0.0;
};

/** Fade curve numbers, as stored in the processor's fadeInCurve and fadeOutCurve. */
enum FadeCurve : int
{
    linearFade = 0,
    exponentialFade = 1,
    logarithmicFade = 2,
    sCurveFade = 3,
    equalPowerFade = 4
};

constexpr int numFadeCurves = 5;

/** "Linear", "Exp", "Log", "S-Curve" or "Equal Pwr"; any other number names "Linear". Any thread. */
juce::String getFadeCurveName (int curve);

/** Gain of a fade curve at position x in 0..1; unknown curves are linear. Any thread. */
float getFadeGain (int curve, float x) noexcept;

/** The rising zero crossing (channel sum goes from <= 0 to > 0) nearest to position, searched
    alternately after and before it within radius frames; the clamped position when there is none.
    Any thread. */
int findNearestZeroCrossing (const SampleData& sample, int position, int radius);

/** The edit state a playback sample is built from. Values arrive unchecked from host state,
    presets and the library: non-finite trims and fade lengths count as unset. */
struct PlaybackEdits
{
    double trimStart = -1.0;
    double trimEnd = -1.0;
    float fadeInMs = 0.0f;
    float fadeOutMs = 0.0f;
    int fadeInCurve = 0;
    int fadeOutCurve = 0;
    bool reversed = false;
    bool loopOn = false;
    bool manualLoopValid = false;
    int manualLoopStart = 0;
    int manualLoopEnd = 0;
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
    std::shared_ptr<SampleData> sample;   // hasLoop, loopStart and loopEnd carry the loop found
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
