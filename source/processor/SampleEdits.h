#pragma once

#include "library/MetadataStore.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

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

/** The edits the library remembers for a sample; the defaults without a record. Any thread. */
SampleEdits editsFromMetadata (const std::optional<SampleMetadata>& saved);

/** Writes the edits over the record's, with the active loop (valid only while the loop is on). Any thread. */
void writeEditsToMetadata (const SampleEdits& edits, const LoopRegion& activeLoop, SampleMetadata& record);

/** Writes the edits, with the active loop, as properties of the state tree's "CurrentSample"
    (loop, trims, fades, curves, in that order). Any thread. */
void writeEditsToState (const SampleEdits& edits, const LoopRegion& activeLoop, juce::ValueTree& current);

/** The edits a state tree's "CurrentSample" holds. An absent value takes the default; a damaged
    one, and a manual loop that is absent or empty, keep what `kept` has. Any thread. */
SampleEdits readEditsFromState (const juce::ValueTree& current, const SampleEdits& kept);
} // namespace qv
