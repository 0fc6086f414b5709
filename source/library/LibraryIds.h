#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** Element and attribute names of library.xml. "Sample", "path" and "uuid" are the same identifiers
    as the metadata names, since identifiers with equal text are equal. */
struct LibraryIds
{
    static const juce::Identifier rootDir;
    static const juce::Identifier sample;
    static const juce::Identifier path;
    static const juce::Identifier name;
    static const juce::Identifier category;
    static const juce::Identifier uuid;
    static const juce::Identifier missing;
};
} // namespace qv
