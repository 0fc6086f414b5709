#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_map>
#include <vector>

namespace qv
{
/** The Sample elements of each category in library order, built on the first query after a
    change: the panel asks for every category in turn, and one pass per change instead of one per
    category keeps listing a large library linear. Guarded by the lock of the store that owns it. */
class CategoryIndex
{
public:
    const std::vector<juce::ValueTree>& samplesOf (const juce::ValueTree& library, const juce::String& category);

    /** Called after every change of the library, so the next query builds the index afresh. */
    void forget();

private:
    std::unordered_map<juce::String, std::vector<juce::ValueTree>> samples;
    bool valid = false;
};
} // namespace qv
