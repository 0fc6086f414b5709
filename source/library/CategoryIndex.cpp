/*
 * Groups the library's sample children by category on the first query after forget(), then answers
 * by map lookup.
 */
#include "library/CategoryIndex.h"

#include "library/LibraryIds.h"

namespace qv
{
// The returned reference into the map holds only until forget() or a rebuild clears it.
const std::vector<juce::ValueTree>& CategoryIndex::samplesOf (const juce::ValueTree& library, const juce::String& category)
{
    if (! valid)
    {
        samples.clear();
        for (const auto& child : library)
            if (child.hasType (LibraryIds::sample))
                samples[child.getProperty (LibraryIds::category).toString()].push_back (child);
        valid = true;
    }

    static const std::vector<juce::ValueTree> none;
    const auto found = samples.find (category);
    return found != samples.end() ? found->second : none;
}

void CategoryIndex::forget()
{
    samples.clear();
    valid = false;
}
} // namespace qv
