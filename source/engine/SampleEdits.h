#pragma once

namespace qv
{
/** The active sustain loop as the editor and the library see it, in frames of the loaded sample. */
struct LoopRegion
{
    bool valid = false;
    double start = 0.0;
    double end = 0.0;
};

/** What the user changed about the current sample, in frames of the loaded sample. Values arrive
    unchecked from host state, presets and the library: non-finite trims and fade lengths count as
    unset. */
struct SampleEdits
{
    double trimStart = -1.0; // below 0: untrimmed at the start
    double trimEnd = -1.0;   // 0 or less: untrimmed at the end
    float fadeInMs = 0.0f;
    float fadeOutMs = 0.0f;
    int fadeInCurve = 0;
    int fadeOutCurve = 0;
    bool loopOn = false;
    bool manualLoopValid = false; // a loop set by hand (or saved); otherwise one is searched for
    int manualLoopStart = 0;
    int manualLoopEnd = 0;
};
} // namespace qv
