#pragma once

#include "editor/waveform/WaveformView.h"
#include "processor/ProcessorSnapshot.h"

namespace qv
{
/** The six handles on the screen, and what a drag of each may do. Frames are frames of the
    decoded sample, x positions are the waveform component's. */
enum class DragMode : int
{
    none = 0,
    trimStart = 1,
    trimEnd = 2,
    loopStart = 3,
    loopEnd = 4,
    fadeIn = 5,
    fadeOut = 6
};

/** The trims, loop and fades the screen shows: the processor's, or a drag's own copies. */
struct HandleValues
{
    double trimStart = 0.0;
    double trimEnd = 0.0;
    bool loopValid = false;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    double fadeInMs = 0.0;
    double fadeOutMs = 0.0;
};

struct HandlePositions
{
    float trimStart = 0.0f;
    float trimEnd = 0.0f;
    bool loopValid = false;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
};

namespace handles
{
inline constexpr float hitDistance = 10.0f;
/** A fade handle never sits closer than this to its region's edge, so a fade of 0 ms can be grabbed. */
inline constexpr float fadeHandleInset = 16.0f;
inline constexpr double minimumTrimFrames = 32.0;
inline constexpr double minimumLoopFrames = 256.0;
inline constexpr double maximumFadeMs = 20000.0;

/** What the processor holds, as the screen shows it: an unset trim at the sample's edge. */
HandleValues fromProcessor (const ProcessorSnapshot& view);

/** What shows while a drag runs: the drag's trims in every mode, its loop while a loop handle
    moves and its fades while a fade handle moves; the processor's values otherwise. */
HandleValues shown (const ProcessorSnapshot& view, DragMode mode, const HandleValues& drag);

/** Where each handle sits. A fade handle marks where its fade ends inside the trimmed region
    (reversed, the fade-in ends counted back from the trim end). */
HandlePositions locate (const WaveformView& view, const HandleValues& values, double sampleRate, bool reversed);

/** The handle nearest to x within 10 units, by x alone; on a tie the earlier in the order trim
    start, trim end, loop start, loop end, fade in, fade out. */
DragMode hitTest (const HandlePositions& positions, float x);

/** The drag copies after the handle moved to a frame, within the limits: a trimmed region of at
    least 32 frames, a loop of at least 256 frames inside the trims, fades of 0 to 20,000 ms. */
HandleValues drag (DragMode mode, HandleValues values, double frame, double sampleRate, bool reversed, bool hasSample);

struct TrimRange
{
    double start = -1.0;
    double end = -1.0;
};

/** The trims a release hands to the processor: within a frame of the sample's edge, unset (-1). */
TrimRange trimsForRelease (const HandleValues& values, double frames);
} // namespace handles
} // namespace qv
