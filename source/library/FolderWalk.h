#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qv
{
/** Regular files below folder, at any depth, for which accept(file name) is true, in the order a
    depth-first walk meets them: a FIFO or device named like a sample is never handed on to a read.
    Symbolic links to folders are followed, but no real folder is entered twice, so link cycles
    end. Any thread but the audio thread. */
juce::Array<juce::File> findFilesBelow (const juce::File& folder, const std::function<bool (const juce::String&)>& accept);

/** Files below folder whose names match one of the wildcard's patterns (separated by ";" or ",")
    without regard to letter case, as audio extensions must match on every platform. */
juce::Array<juce::File> findFilesMatching (const juce::File& folder, const juce::String& wildcard);
} // namespace qv
