/*
 * Carries a sample's trims, fades, curves and loop between SampleEdits, the library's record and
 * the state tree. The two directions of each pair agree on what stands for "nothing set": -1 for a
 * trim and for a record's loop points, 0 for the tree's loop points. Bad numbers in a record fall
 * back to the defaults, while bad ones in a tree leave the caller's present edits in place.
 */
#include "processor/SavedEdits.h"

#include "model/StateIds.h"
#include "processor/StateValues.h"

#include <cmath>
#include <limits>

namespace qv
{
namespace
{
/** Library values arrive unchecked: non-finite trims count as unset and non-finite fades as none. */
double savedTrim (double value) noexcept
{
    return std::isfinite (value) ? value : -1.0;
}
float savedFade (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}

/** A saved loop point as a frame, clamped while still double so a huge value converts safely. */
int savedLoopFrame (double value) noexcept
{
    // Expects a finite value of zero or more, which editsFromMetadata checks first; only the upper
    // end is clamped, so 3000000000.0 becomes 2147483647 and 1200.7 becomes 1200.
    return (int) juce::jmin (value, (double) std::numeric_limits<int>::max());
}
} // namespace

SampleEdits editsFromMetadata (const std::optional<SampleMetadata>& saved)
{
    SampleEdits edits;
    if (! saved)
        return edits;

    edits.trimStart = savedTrim (saved->trimStart);
    edits.trimEnd = savedTrim (saved->trimEnd);
    edits.fadeInMs = savedFade (saved->fadeInMs);
    edits.fadeOutMs = savedFade (saved->fadeOutMs);
    edits.fadeInCurve = saved->fadeInCurve;
    edits.fadeOutCurve = saved->fadeOutCurve;
    edits.loopOn = saved->sustainLoop;

    // A record saved without a loop holds -1 for both points and fails here, so the manual loop
    // keeps its defaults even though loopOn has already been taken over.
    if (std::isfinite (saved->loopStart) && std::isfinite (saved->loopEnd) && saved->loopStart >= 0.0
        && saved->loopEnd > saved->loopStart)
    {
        edits.manualLoopValid = true;
        edits.manualLoopStart = savedLoopFrame (saved->loopStart);
        edits.manualLoopEnd = savedLoopFrame (saved->loopEnd);
    }

    return edits;
}

void writeEditsToMetadata (const SampleEdits& edits, const LoopRegion& activeLoop, SampleMetadata& record)
{
    // Loop points go into the record only with the loop switched on and a valid region; otherwise
    // both become -1, which editsFromMetadata turns down.
    const auto storeLoop = edits.loopOn && activeLoop.valid;

    record.sustainLoop = edits.loopOn;
    record.loopStart = storeLoop ? activeLoop.start : -1.0;
    record.loopEnd = storeLoop ? activeLoop.end : -1.0;
    record.trimStart = edits.trimStart;
    record.trimEnd = edits.trimEnd;
    record.fadeInMs = edits.fadeInMs;
    record.fadeOutMs = edits.fadeOutMs;
    record.fadeInCurve = edits.fadeInCurve;
    record.fadeOutCurve = edits.fadeOutCurve;
}

void writeEditsToState (const SampleEdits& edits, const LoopRegion& activeLoop, juce::ValueTree& current)
{
    current.setProperty (StateIds::loopOn, edits.loopOn, nullptr);
    // An invalid region is written as 0 to 0, an empty span that readEditsFromState does not take
    // as a manual loop.
    current.setProperty (StateIds::loopStart, activeLoop.valid ? (int) activeLoop.start : 0, nullptr);
    current.setProperty (StateIds::loopEnd, activeLoop.valid ? (int) activeLoop.end : 0, nullptr);
    current.setProperty (StateIds::trimStart, edits.trimStart, nullptr);
    current.setProperty (StateIds::trimEnd, edits.trimEnd, nullptr);
    // juce::var has no float kind, so the fades are widened to double.
    current.setProperty (StateIds::fadeInMs, (double) edits.fadeInMs, nullptr);
    current.setProperty (StateIds::fadeOutMs, (double) edits.fadeOutMs, nullptr);
    current.setProperty (StateIds::fadeInCurve, edits.fadeInCurve, nullptr);
    current.setProperty (StateIds::fadeOutCurve, edits.fadeOutCurve, nullptr);
}

SampleEdits readEditsFromState (const juce::ValueTree& current, const SampleEdits& kept)
{
    // Starting from a copy means that whatever is not assigned below stays as the caller had it.
    SampleEdits edits = kept;
    edits.trimStart = readDouble (current, StateIds::trimStart, -1.0, kept.trimStart);
    edits.trimEnd = readDouble (current, StateIds::trimEnd, -1.0, kept.trimEnd);
    edits.fadeInMs = readFloat (current, StateIds::fadeInMs, 0.0f, kept.fadeInMs);
    edits.fadeOutMs = readFloat (current, StateIds::fadeOutMs, 0.0f, kept.fadeOutMs);
    edits.fadeInCurve = readInt (current, StateIds::fadeInCurve, 0, kept.fadeInCurve);
    edits.fadeOutCurve = readInt (current, StateIds::fadeOutCurve, 0, kept.fadeOutCurve);
    edits.loopOn = readBool (current, StateIds::loopOn, false, kept.loopOn);

    const auto start = readInt (current, StateIds::loopStart, 0, 0);
    const auto end = readInt (current, StateIds::loopEnd, 0, 0);
    if (start < end)
    {
        edits.manualLoopStart = start;
        edits.manualLoopEnd = end;
        edits.manualLoopValid = true;
    }

    return edits;
}
} // namespace qv
