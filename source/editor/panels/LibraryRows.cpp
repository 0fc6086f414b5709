/*
 * Turns the library's groups into one flat list of header and sample rows, leaving out the samples
 * of collapsed groups. A category's samples are fetched only when buildRows finds it open.
 * Toggling changes just the set of collapsed labels, so the rows must be built again to show it.
 */
#include "editor/panels/LibraryRows.h"

namespace qv
{
namespace
{
void appendSamples (juce::Array<LibraryRow>& rows, const std::vector<LibraryEntry>& entries)
{
    for (const auto& entry : entries)
        rows.add ({ false, {}, entry });
}
} // namespace

LibraryGroups::Source LibraryGroups::fromStore (const FileBackedLibraryStore& store)
{
    // The lambda refers to the store, so the Source must not outlive it.
    return { store.getFavourites(), store.getCategories(),
             [&store] (const juce::String& category) { return store.getSamplesInCategory (category); } };
}

juce::Array<LibraryRow> LibraryGroups::buildRows (const Source& source) const
{
    juce::Array<LibraryRow> rows;

    rows.add ({ true, favouritesLabel, {} });
    if (! isCollapsed (favouritesLabel))
        appendSamples (rows, source.favourites);

    for (const auto& category : source.categories)
    {
        rows.add ({ true, category, {} });
        if (! isCollapsed (category) && source.samplesIn != nullptr)
            appendSamples (rows, source.samplesIn (category));
    }
    return rows;
}

void LibraryGroups::toggle (const juce::String& label)
{
    // A label is added only when absent, so one removal opens the group.
    if (isCollapsed (label))
        collapsed.removeString (label);
    else
        collapsed.add (label);
}

juce::String LibraryGroups::headerText (const juce::String& label) const
{
    return (isCollapsed (label) ? ">  " : "v  ") + label.toUpperCase();
}

juce::String LibraryGroups::sampleText (const LibraryEntry& entry)
{
    return (entry.metadata.favorite ? "*    " : "     ") + entry.name;
}
} // namespace qv
