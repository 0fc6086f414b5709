// Listing, ordering and lookups.
#include "LibraryTestHelpers.h"

#include <gtest/gtest.h>

namespace qv::test
{
namespace
{
// Keeps the order of the entries, so comparing the result with a literal vector checks the sorting
// as well as the content.
std::vector<juce::String> namesOf (const std::vector<LibraryEntry>& entries)
{
    std::vector<juce::String> names;
    for (const auto& entry : entries)
        names.push_back (entry.name);
    return names;
}

// A store on a library file in its own temporary folder. The folder is declared first because the
// store's initialiser needs it, and so that it is destroyed after the store.
struct LibraryWithFiles
{
    TempFolder folder;
    FileBackedLibraryStore store { folder.file ("library.xml") };

    // The category doubles as the name of the folder created for the files, which is why tests can
    // look samples up under it. The returned files follow the order of names, not the sorted order
    // of a listing. A failed import is only an EXPECT, since ASSERT needs a function returning
    // void.
    juce::Array<juce::File> importInto (const juce::String& category, const juce::StringArray& names)
    {
        auto files = makeAudioFiles (folder.file (category), names);
        EXPECT_TRUE (store.importFolder (folder.file (category), wavWildcard).wasOk());
        return files;
    }
};
} // namespace

TEST (LibraryQueries, emptyLibraryHasNothing)
{
    TempFolder folder;
    // Being const, the store also shows at compile time that these queries can be called without
    // changing it.
    const FileBackedLibraryStore store (folder.file ("library.xml"));
    EXPECT_EQ (store.getNumSamples(), 0);
    EXPECT_TRUE (store.getFavourites().empty());
    EXPECT_TRUE (store.getCategories().isEmpty());
    EXPECT_FALSE (store.findPathByFileName ("a.wav").has_value());
    EXPECT_FALSE (store.findPathByName ("a").has_value());
}

TEST (LibraryQueries, namesSortNaturallyIgnoringCase)
{
    LibraryWithFiles library;
    // Plain text order would put a10 before a9; natural order compares the digits as numbers, 9
    // before 10. The input order differs from the expected one, so import order cannot pass for
    // sorting.
    library.importInto ("Kit", { "b.wav", "A.wav", "a10.wav", "a9.wav" });
    EXPECT_EQ (namesOf (library.store.getSamplesInCategory ("Kit")), (std::vector<juce::String> { "A", "a9", "a10", "b" }));
}

TEST (LibraryQueries, categoriesAreCaseSensitiveAndSortedNaturally)
{
    LibraryWithFiles library;
    library.importInto ("Drums", { "kick.wav" });
    library.importInto ("drums", { "snare.wav" });
    library.importInto ("Pads 10", { "p.wav" });
    library.importInto ("Pads 9", { "q.wav" });

    const auto categories = library.store.getCategories();
    ASSERT_EQ (categories.size(), 4);
    // Only the places of the two Pads categories are fixed. "Drums" and "drums" differ in case
    // alone, so the test leaves their mutual order open and asks contains, which minds case by
    // default.
    EXPECT_EQ (categories[2], "Pads 9");
    EXPECT_EQ (categories[3], "Pads 10");
    EXPECT_TRUE (categories.contains ("Drums") && categories.contains ("drums"));
    EXPECT_EQ (namesOf (library.store.getSamplesInCategory ("drums")), (std::vector<juce::String> { "snare" }));
}

TEST (LibraryQueries, favouritesListedByNameWithTheirRecord)
{
    LibraryWithFiles library;
    const auto files = library.importInto ("Kit", { "zap.wav", "Bell.wav", "clap.wav" });
    // Marks zap before Bell and leaves clap alone: the listing must put Bell first by name and
    // leave clap out.
    library.store.setFavourite (files[0].getFullPathName(), true);
    library.store.setFavourite (files[1].getFullPathName(), true);

    const auto favourites = library.store.getFavourites();
    EXPECT_EQ (namesOf (favourites), (std::vector<juce::String> { "Bell", "zap" }));
    EXPECT_TRUE (favourites[0].metadata.favorite);
}

TEST (LibraryQueries, entryOfFavouriteWithoutRootNoteHasDefaultRoot)
{
    juce::ValueTree node (LibraryIds::sample);
    // The values are set as text, as attributes parsed from XML are, so the conversion to bool and
    // double is tested too.
    node.setProperty (LibraryIds::path, "/q/x.wav", nullptr);
    node.setProperty (MetadataIds::favorite, "1", nullptr);
    node.setProperty (MetadataIds::trimStart, "5.0", nullptr);
    const auto entry = FileBackedLibraryStore::entryFromNode (node);
    EXPECT_TRUE (entry.metadata.favorite);
    EXPECT_EQ (entry.metadata.rootNote, 60);
    EXPECT_DOUBLE_EQ (entry.metadata.trimStart, 5.0);
    EXPECT_FALSE (entry.missing);

    // trimStart is still 5.0 in the node, but with neither a root note nor a favourite it is
    // ignored and the default of -1.0 comes back.
    node.removeProperty (MetadataIds::favorite, nullptr);
    EXPECT_DOUBLE_EQ (FileBackedLibraryStore::entryFromNode (node).metadata.trimStart, -1.0)
        << "without root note or favourite the element has no stored record";
}

TEST (LibraryQueries, findByFileNameIgnoresCaseAndReturnsStoredPath)
{
    LibraryWithFiles library;
    const auto files = library.importInto ("Kit", { "kick.wav" });
    const auto found = library.store.findPathByFileName ("KICK.WAV");
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (*found, files[0].getFullPathName());
}

TEST (LibraryQueries, lookupsTakeTheFirstMatchThatExists)
{
    LibraryWithFiles library;
    // Both files match "kick.wav" when case is ignored. Deleting the first from disk does not tell
    // the store, so its record stays and the lookup has to pass over it.
    const auto gone = library.importInto ("Old", { "kick.wav" })[0];
    const auto present = library.importInto ("New", { "Kick.wav" })[0];
    gone.deleteFile();

    EXPECT_EQ (library.store.findPathByFileName ("kick.wav").value_or (juce::String()), present.getFullPathName());
    EXPECT_EQ (library.store.findPathByName ("ki").value_or (juce::String()), present.getFullPathName());

    // With both files gone the answer is empty, not the path of a stale record.
    present.deleteFile();
    EXPECT_FALSE (library.store.findPathByFileName ("kick.wav").has_value());
}

TEST (LibraryQueries, findByNameNeedsText)
{
    LibraryWithFiles library;
    const auto first = library.importInto ("A", { "Snare Tight.wav" })[0];
    const auto second = library.importInto ("B", { "snap.wav" })[0];
    // Empty text is the start of every name, so it has to count as no match.
    EXPECT_FALSE (library.store.findPathByName ({}).has_value());
    // "SN" and "sna" fit both samples, and the one imported first is expected even though "snap"
    // sorts before "Snare Tight" by name. "snap" fits the second alone.
    EXPECT_EQ (library.store.findPathByName ("SN").value_or (juce::String()), first.getFullPathName());
    EXPECT_EQ (library.store.findPathByName ("sna").value_or (juce::String()), first.getFullPathName());
    EXPECT_EQ (library.store.findPathByName ("snap").value_or (juce::String()), second.getFullPathName());
}

TEST (LibraryQueries, categoryListingFollowsChangesAndReloads)
{
    LibraryWithFiles library;
    const auto files = library.importInto ("Kit", { "a.wav", "b.wav" });
    // Listing once before the change means that a result kept from this call would show up as
    // stale below.
    ASSERT_EQ (library.store.getSamplesInCategory ("Kit").size(), 2u);

    // Takes away the record but leaves a.wav on disk, so the later import of the same folder
    // brings "a" back.
    library.store.removeSample (files[0].getFullPathName());
    EXPECT_EQ (namesOf (library.store.getSamplesInCategory ("Kit")), (std::vector<juce::String> { "b" }));

    // A second store on the same file adds c.wav; the first one is told to pick that up by reload.
    FileBackedLibraryStore other (library.store.getLibraryFile());
    makeAudioFiles (library.folder.file ("Kit"), { "c.wav" });
    ASSERT_TRUE (other.importFolder (library.folder.file ("Kit"), wavWildcard).wasOk());
    library.store.reload();
    EXPECT_EQ (namesOf (library.store.getSamplesInCategory ("Kit")), (std::vector<juce::String> { "a", "b", "c" }));
}

TEST (LibraryQueries, namesAndCategoriesComeFromTheFileAndItsFolder)
{
    LibraryWithFiles library;
    // Only the last extension is dropped, so "loop.v2.wav" becomes "loop.v2", and a leading dot
    // neither hides a file from the import nor empties its name.
    library.importInto ("My Kit", { "loop.v2.wav", ".hidden.wav" });
    const auto entries = library.store.getSamplesInCategory ("My Kit");
    EXPECT_EQ (namesOf (entries), (std::vector<juce::String> { ".hidden", "loop.v2" }));
}
} // namespace qv::test
