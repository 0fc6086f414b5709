/*
 * Fixes the texts under which library data is saved, so changing one hides what existing files
 * hold under it.
 */
#include "library/LibraryIds.h"

namespace qv
{
const juce::Identifier LibraryIds::rootDir { "RootDir" };
const juce::Identifier LibraryIds::sample { "Sample" };
const juce::Identifier LibraryIds::path { "path" };
const juce::Identifier LibraryIds::name { "name" };
const juce::Identifier LibraryIds::category { "category" };
const juce::Identifier LibraryIds::uuid { "uuid" };
// An element without this attribute reads as not missing.
const juce::Identifier LibraryIds::missing { "missing" };
} // namespace qv
