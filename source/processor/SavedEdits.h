#pragma once

// The edits of a sample as the library's records and the state tree keep them.
#include "engine/SampleEdits.h"
#include "library/MetadataStore.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace qv
{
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
