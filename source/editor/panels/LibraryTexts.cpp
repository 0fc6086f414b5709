/*
 * Builds the library status texts that carry a name, taken from a sample or from a file's path.
 */
#include "editor/panels/LibraryTexts.h"

#include "editor/StatusTexts.h"

namespace qv::library
{
juce::String confirmRemove (const juce::String& sampleName)
{
    return "REMOVE " + sampleName.toUpperCase() + "? RIGHT-CLICK AGAIN";
}

juce::String banked (const juce::String& collectedPath)
{
    return "TOKEN BANKED / " + status::shownFileName (collectedPath);
}
} // namespace qv::library
