#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qv
{
/** Ensures "User Presets" exists in `contentDir` and, once per content folder and content version,
    writes the factory samples, the factory presets (from `defaultParams`, the "PARAMS" tree with
    every parameter at its default) and the version marker. The marker is written only when every
    factory file was written, so that broken content is generated again at the next start.
    Reports nothing. Thread that constructs the processor (the message thread); blocks while
    another process or thread is generating. */
void installFactoryContent (const juce::File& contentDir, const juce::ValueTree& defaultParams);
} // namespace qv
