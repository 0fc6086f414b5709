// The queries of FileBackedLibraryStore: each answers from memory under the store's lock and
// changes nothing.
#include "library/FileBackedLibraryStore.h"

#include "library/LibraryNodes.h"

#include <algorithm>
#include <unordered_set>

namespace qv
{
namespace
{
void sortByName (std::vector<LibraryEntry>& entries)
{
    // Natural order puts "Kick 2" before "Kick 10"; entries whose names compare equal come in no
    // fixed order.
    std::sort (entries.begin(), entries.end(),
               [] (const LibraryEntry& a, const LibraryEntry& b) { return a.name.compareNatural (b.name) < 0; });
}
} // namespace

// Reads the live node, so the queries here call it with the lock held. When metadataFromNode gives
// no record, the entry is still made and carries default metadata.
LibraryEntry FileBackedLibraryStore::entryFromNode (const juce::ValueTree& node)
{
    LibraryEntry entry;
    entry.path = pathOf (node);
    entry.name = node.getProperty (LibraryIds::name).toString();
    entry.category = node.getProperty (LibraryIds::category).toString();
    entry.uuid = node.getProperty (LibraryIds::uuid).toString();
    entry.missing = (bool) node.getProperty (LibraryIds::missing, false);
    entry.metadata = metadataFromNode (node).value_or (SampleMetadata {});
    return entry;
}

int FileBackedLibraryStore::getNumSamples() const
{
    const juce::ScopedLock sl (locks.own);
    return countSampleChildren (library.tree);
}

std::vector<LibraryEntry> FileBackedLibraryStore::getFavourites() const
{
    const juce::ScopedLock sl (locks.own);
    std::vector<LibraryEntry> entries;
    // The flag is read straight from the property, so full entries are built for favourites only.
    for (const auto& child : library.tree)
        if (child.hasType (LibraryIds::sample) && (bool) child.getProperty (MetadataIds::favorite, false))
            entries.push_back (entryFromNode (child));
    sortByName (entries);
    return entries;
}

std::vector<LibraryEntry> FileBackedLibraryStore::getSamplesInCategory (const juce::String& category) const
{
    const juce::ScopedLock sl (locks.own);
    std::vector<LibraryEntry> entries;
    // Entries are built before the lock is released, because the nodes belong to the tree it
    // guards.
    for (const auto& node : library.categoryIndex.samplesOf (library.tree, category))
        entries.push_back (entryFromNode (node));
    sortByName (entries);
    return entries;
}

juce::StringArray FileBackedLibraryStore::getCategories() const
{
    const juce::ScopedLock sl (locks.own);
    juce::StringArray categories;
    // The set spares a search of the list for each sample. It compares exact text: "Kicks" and
    // "kicks" are listed as two categories, and a sample without one adds an empty text.
    std::unordered_set<juce::String> seen;
    for (const auto& child : library.tree)
    {
        if (! child.hasType (LibraryIds::sample))
            continue;
        const auto category = child.getProperty (LibraryIds::category).toString();
        if (seen.insert (category).second)
            categories.add (category);
    }
    categories.sortNatural();
    return categories;
}

// Both lookups skip entries whose file is gone: callers load what they get, and a later entry of
// the same name may still exist.
std::optional<juce::String> FileBackedLibraryStore::findPathByFileName (const juce::String& fileName) const
{
    const juce::ScopedLock sl (locks.own);
    for (const auto& child : library.tree)
    {
        const auto path = pathOf (child);
        // The disk is asked last, only for a sample whose file name already matches, because the
        // lock is held meanwhile. Case is ignored: "kick.WAV" finds /a/Kick.wav.
        if (child.hasType (LibraryIds::sample) && juce::File::isAbsolutePath (path)
            && juce::File (path).getFileName().equalsIgnoreCase (fileName) && namesExistingFile (path))
            return path;
    }
    return std::nullopt;
}

std::optional<juce::String> FileBackedLibraryStore::findPathByName (const juce::String& text) const
{
    const juce::ScopedLock sl (locks.own);
    // Every name starts with the empty text, so without this test the first sample whose file
    // exists would be returned.
    if (text.isEmpty())
        return std::nullopt;

    for (const auto& child : library.tree)
    {
        const auto path = pathOf (child);
        // A prefix is enough and library order decides: "kick" returns an existing "Kick 01" even
        // when a later sample is named exactly "Kick".
        if (child.hasType (LibraryIds::sample)
            && child.getProperty (LibraryIds::name).toString().startsWithIgnoreCase (text) && namesExistingFile (path))
            return path;
    }
    return std::nullopt;
}
} // namespace qv
