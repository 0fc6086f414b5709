// Import, rescan, remove, clear and favourites.
#include "HostileFiles.h"
#include "LibraryTestHelpers.h"

#include <gtest/gtest.h>

namespace qv::test
{
namespace
{
// Counts only the direct children of the root, so an element of that tag nested deeper is left
// out. The file must exist and parse, because the parsed root is used without a check.
int countElements (const juce::File& libraryFile, const juce::String& tag)
{
    const auto xml = readLibraryXml (libraryFile);
    int count = 0;
    for (const auto* child : xml->getChildIterator())
        if (child->hasTagName (tag))
            ++count;
    return count;
}

// A library file of the given number of samples that lie nowhere, written directly.
void writeLibraryOfSize (const juce::File& libraryFile, int numSamples)
{
    // Built in memory and written in one go, which spares the cap tests from creating tens of
    // thousands of audio files. For i = 0 the path is /nowhere/s0.wav; such names need no XML
    // escaping.
    juce::MemoryOutputStream text;
    text << "<QuorvelLibrary>\n";
    for (int i = 0; i < numSamples; ++i)
        text << "<Sample path=\"/nowhere/s" << i << ".wav\" name=\"s" << i << "\" category=\"nowhere\"/>\n";
    text << "</QuorvelLibrary>\n";
    libraryFile.replaceWithText (text.toString());
}
} // namespace

TEST (LibraryImport, addsRootAndEveryMatchingFileBelowTheFolder)
{
    TempFolder folder;
    const auto root = folder.file ("Kit");
    // The files lie at three depths, to show that the category is the folder directly above a
    // file: open.flac goes to Open rather than Hats, and kick.wav to Kit, the root itself.
    makeAudioFiles (root, { "kick.wav", "Hats/hat.aiff", "Hats/Open/open.flac" });
    root.getChildFile ("notes.txt").replaceWithText ("not audio");

    FileBackedLibraryStore store (folder.file ("library.xml"));
    // Despite its name, the wildcard also covers the .aiff and .flac files above, while notes.txt
    // is passed over.
    ASSERT_TRUE (store.importFolder (root, wavWildcard).wasOk());

    EXPECT_EQ (store.getNumSamples(), 3);
    EXPECT_EQ (countElements (store.getLibraryFile(), "RootDir"), 1);
    EXPECT_EQ (store.getCategories(), juce::StringArray ({ "Hats", "Kit", "Open" }));

    const auto entries = store.getSamplesInCategory ("Hats");
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].path, root.getChildFile ("Hats/hat.aiff").getFullPathName());
    EXPECT_EQ (entries[0].name, "hat");
    EXPECT_EQ (entries[0].uuid.length(), 32);
    EXPECT_FALSE (entries[0].missing);

    // The imported folder is stored as a RootDir element ahead of its samples. Rescans depend on
    // it to know where to look.
    const auto xml = readLibraryXml (store.getLibraryFile());
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "RootDir");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("path"), root.getFullPathName());
    // An import writes no record attributes such as rootNote, and their absence is what keeps an
    // imported sample apart from a saved one. The missing flag is written out even when it is 0.
    EXPECT_EQ (attributeNames (*xml->getChildElement (1)),
               juce::StringArray ({ "path", "name", "category", "uuid", "missing" }));
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("missing"), "0");
}

TEST (LibraryImport, matchesExtensionsWithoutRegardToCase)
{
    TempFolder folder;
    // Upper and mixed case extensions have to match the wildcard as lower case ones do, whatever
    // the case rules of the file system.
    makeAudioFiles (folder.file ("Loud"), { "KICK.WAV", "Snare.Wav", "hat.AIFF" });

    FileBackedLibraryStore store (folder.file ("library.xml"));
    ASSERT_TRUE (store.importFolder (folder.file ("Loud"), wavWildcard).wasOk());
    EXPECT_EQ (store.getNumSamples(), 3);
}

TEST (LibraryImport, reimportAddsOnlyNewFilesAndMarksFoundFilesPresent)
{
    TempFolder folder;
    const auto root = folder.file ("Kit");
    const auto files = makeAudioFiles (root, { "a.wav", "b.wav" });
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore store (libraryFile);
    ASSERT_TRUE (store.importFolder (root, wavWildcard).wasOk());
    const auto uuidBefore = store.getSamplesInCategory ("Kit")[0].uuid;

    files[0].deleteFile();
    // This marks a.wav as missing before the file is made again. Without it the later check of the
    // flags would pass even if the import never reset one.
    store.rescan (wavWildcard);
    makeAudioFiles (root, { "a.wav", "c.wav" });

    ASSERT_TRUE (store.importFolder (root, wavWildcard).wasOk());
    // The files a.wav and b.wav are already known, so only c.wav is added, and the folder does not
    // become a second root.
    EXPECT_EQ (store.getNumSamples(), 3);
    EXPECT_EQ (countElements (libraryFile, "RootDir"), 1);
    for (const auto& entry : store.getSamplesInCategory ("Kit"))
        EXPECT_FALSE (entry.missing) << entry.path;
    // The same uuid shows that the known element was updated and not replaced by a new one.
    EXPECT_EQ (store.getSamplesInCategory ("Kit")[0].uuid, uuidBefore);
}

TEST (LibraryImport, folderInOtherLetterCaseIsASecondRoot)
{
    TempFolder folder;
    const auto root = folder.file ("Kit");
    makeAudioFiles (root, { "a.wav" });
    const auto alias = folder.file ("KIT");
    // In this call the object is the link's target and the argument the link to create, so KIT
    // points to Kit. It needs a file system that tells the two names apart.
    ASSERT_TRUE (root.createSymbolicLink (alias, false));

    FileBackedLibraryStore store (folder.file ("library.xml"));
    ASSERT_TRUE (store.importFolder (root, wavWildcard).wasOk());
    ASSERT_TRUE (store.importFolder (alias, wavWildcard).wasOk());
    // Root paths and sample paths are compared exactly and links are not resolved, so the one file
    // on disk is listed twice, once below each spelling.
    EXPECT_EQ (countElements (store.getLibraryFile(), "RootDir"), 2);
    EXPECT_EQ (store.getNumSamples(), 2);
}

TEST (LibraryImport, emptyFolderAddsRootWritesFileAndFails)
{
    TempFolder folder;
    const auto empty = folder.file ("Nothing Here");
    empty.createDirectory();
    empty.getChildFile ("readme.txt").replaceWithText ("x");

    FileBackedLibraryStore store (folder.file ("library.xml"));
    // Although the import fails, the folder is kept as a root and written to the file, so a later
    // rescan can pick up samples put there afterwards. The text file does not count as audio.
    const auto result = store.importFolder (empty, wavWildcard);
    EXPECT_EQ (result.getErrorMessage(), "No audio files found in Nothing Here");
    EXPECT_EQ (countElements (store.getLibraryFile(), "RootDir"), 1);
}

TEST (LibraryImport, plainFileOrMissingFolderFailsAndTouchesNothing)
{
    TempFolder folder;
    const auto plain = makeAudioFiles (folder.get(), { "plain.wav" })[0];
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore store (libraryFile);

    // Here the argument is no folder at all, so the import stops before it changes anything: no
    // root is recorded and no library file appears. The message gives the full path, unlike the
    // one for an empty folder.
    EXPECT_EQ (store.importFolder (plain, wavWildcard).getErrorMessage(), "Not a folder: " + plain.getFullPathName());
    EXPECT_EQ (store.importFolder (folder.file ("gone"), wavWildcard).getErrorMessage(),
               "Not a folder: " + folder.file ("gone").getFullPathName());
    EXPECT_FALSE (libraryFile.exists());
}

TEST (LibraryImport, symbolicLinkCyclesEnd)
{
    TempFolder folder;
    const auto root = folder.file ("Tree");
    makeAudioFiles (root, { "a.wav", "Sub/b.wav" });
    // Two kinds of cycle: a link below Sub leading back to the top, and one leading to Sub itself.
    // A walk that followed links blindly would go through Sub/back-to-top/Sub and on without end.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Sub/back-to-top"), false));
    ASSERT_TRUE (root.getChildFile ("Sub").createSymbolicLink (root.getChildFile ("Sub/self"), false));
    // This link leads out of the tree and forms no cycle. It has to be followed, so skipping links
    // altogether would not pass.
    const auto outside = folder.file ("Outside");
    makeAudioFiles (outside, { "c.wav" });
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("linked"), false));

    const auto found = findFilesMatching (root, "*.wav");
    EXPECT_EQ (found.size(), 3) << "a, Sub/b and linked/c, each once";

    FileBackedLibraryStore store (folder.file ("library.xml"));
    ASSERT_TRUE (store.importFolder (root, wavWildcard).wasOk());
    EXPECT_EQ (store.getNumSamples(), 3);
}

/** A FIFO or a link to a device named like a sample is no sample: an import and a rescan pass
    over it, and favouring its path, which reads a never-saved file for its root note, returns at
    once. */
TEST (LibraryImport, fifosAndDevicesNamedLikeSamplesAreNotImported)
{
    TempFolder folder;
    const auto root = folder.file ("Kit");
    makeAudioFiles (root, { "kick.wav" });
    // Both names match the wildcard, so they can be left out only by looking at what kind of file
    // they are. Opening the FIFO would block without a writer, and reading /dev/zero would never
    // end.
    const auto fifo = root.getChildFile ("fifo.wav");
    ASSERT_TRUE (makeFifo (fifo));
    ASSERT_TRUE (makeLink (root.getChildFile ("zero.wav"), "/dev/zero"));

    FileBackedLibraryStore store (folder.file ("library.xml"));
    // Starts as a failure, so an import that never ran cannot count as a good one.
    juce::Result imported = juce::Result::fail ("not run");
    ASSERT_TRUE (returnsInTime ([&] { imported = store.importFolder (root, wavWildcard); }, { fifo }));
    ASSERT_TRUE (imported.wasOk()) << imported.getErrorMessage();
    EXPECT_EQ (store.getNumSamples(), 1);
    EXPECT_EQ (findFilesMatching (root, "*.wav"), juce::Array<juce::File> { root.getChildFile ("kick.wav") });

    ASSERT_TRUE (returnsInTime ([&] { store.rescan (wavWildcard); }, { fifo }));
    EXPECT_EQ (store.getNumSamples(), 1);

    juce::Result favoured = juce::Result::fail ("not run");
    // The FIFO was never imported, yet favouring its path creates a record for it, which the load
    // below returns.
    ASSERT_TRUE (returnsInTime ([&] { favoured = store.setFavourite (fifo.getFullPathName(), true); }, { fifo }));
    EXPECT_TRUE (favoured.wasOk());
    // Nothing can be read from the FIFO, so the root note falls back to the default of 60.
    EXPECT_EQ (store.load (fifo.getFullPathName())->rootNote, 60);
}

TEST (LibraryImport, capTakesExactlyOneMoreAtFortyNineThousandNineHundredNinetyNine)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    // One place is left below the cap and three files are waiting: 49999 + 1 = 50000, so one is
    // taken and two are left out without an error.
    writeLibraryOfSize (libraryFile, FileBackedLibraryStore::maxSamples - 1);
    makeAudioFiles (folder.file ("New"), { "a.wav", "b.wav", "c.wav" });

    FileBackedLibraryStore store (libraryFile);
    ASSERT_TRUE (store.importFolder (folder.file ("New"), wavWildcard).wasOk());
    EXPECT_EQ (store.getNumSamples(), FileBackedLibraryStore::maxSamples);
    EXPECT_EQ (store.getSamplesInCategory ("New").size(), 1u);

    // At the cap the result still follows from whether audio files were found, not from whether
    // any could be added.
    ASSERT_TRUE (store.importFolder (folder.file ("New"), wavWildcard).wasOk()) << "files found, none taken";
    EXPECT_EQ (store.getNumSamples(), FileBackedLibraryStore::maxSamples);
}

TEST (LibraryImport, atTheCapKnownFilesKeepTheirMissingFlag)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    const auto known = makeAudioFiles (folder.file ("Known"), { "k.wav" })[0];
    writeLibraryOfSize (libraryFile, FileBackedLibraryStore::maxSamples - 1);
    {
        // The known file takes the last free place and is marked missing although it exists on
        // disk, so the flag is wrong on purpose when the import begins.
        auto text = libraryFile.loadFileAsString().replace (
            "</QuorvelLibrary>", "<Sample path=\"" + known.getFullPathName() + "\" missing=\"1\"/>\n</QuorvelLibrary>");
        libraryFile.replaceWithText (text);
    }

    FileBackedLibraryStore store (libraryFile);
    ASSERT_EQ (store.getNumSamples(), FileBackedLibraryStore::maxSamples);
    ASSERT_TRUE (store.importFolder (folder.file ("Known"), wavWildcard).wasOk());
    const auto xml = readLibraryXml (libraryFile);
    // Below the cap an import resets the flag of a file it finds again; at the cap it leaves the
    // entry as it was.
    EXPECT_EQ (findSampleElement (*xml, known.getFullPathName())->getStringAttribute ("missing"), "1");
}

TEST (LibraryRescan, togglesMissingAndAddsNewFiles)
{
    TempFolder folder;
    const auto root = folder.file ("Kit");
    const auto files = makeAudioFiles (root, { "a.wav", "b.wav" });
    FileBackedLibraryStore store (folder.file ("library.xml"));
    ASSERT_TRUE (store.importFolder (root, wavWildcard).wasOk());

    // Looks the entry up afresh on every call, because a rescan changes what the store returns.
    // The ASSERT macros work only in functions returning void, so a missing entry is reported by
    // ADD_FAILURE and a value is still returned.
    const auto missingOf = [&store] (const juce::File& file) {
        for (const auto& entry : store.getSamplesInCategory ("Kit"))
            if (entry.path == file.getFullPathName())
                return entry.missing;
        ADD_FAILURE() << "no entry for " << file.getFullPathName();
        return false;
    };

    // The new place lies outside the imported root, so the rescan sees the file as gone and does
    // not add it again under its new path.
    ASSERT_TRUE (files[0].moveFileTo (folder.file ("a.wav")));
    EXPECT_TRUE (store.rescan (wavWildcard).wasOk());
    EXPECT_TRUE (missingOf (files[0]));
    EXPECT_FALSE (missingOf (files[1]));
    EXPECT_EQ (store.getNumSamples(), 2) << "missing samples stay";

    // Back at its old path the file matches its old entry: the flag is cleared and no new sample
    // is added for it. Only c.wav is new, which makes three.
    ASSERT_TRUE (folder.file ("a.wav").moveFileTo (files[0]));
    makeAudioFiles (root, { "c.wav" });
    store.rescan (wavWildcard);
    EXPECT_FALSE (missingOf (files[0]));
    EXPECT_EQ (store.getNumSamples(), 3);
}

TEST (LibraryRescan, skipsRootsThatAreGoneAndKeepsThem)
{
    TempFolder folder;
    const auto root = folder.file ("Kit");
    makeAudioFiles (root, { "a.wav" });
    FileBackedLibraryStore store (folder.file ("library.xml"));
    ASSERT_TRUE (store.importFolder (root, wavWildcard).wasOk());
    // The whole root goes, not just a file in it. The rescan has nothing to walk there but must
    // still mark the root's samples as missing, and it keeps the root for when the folder returns.
    root.deleteRecursively();

    store.rescan (wavWildcard);
    EXPECT_EQ (countElements (store.getLibraryFile(), "RootDir"), 1);
    EXPECT_TRUE (store.getSamplesInCategory ("Kit")[0].missing);
}

TEST (LibraryRemoveAndClear, keepFilesOnDiskAndForeignElements)
{
    TempFolder folder;
    const auto root = folder.file ("Kit");
    const auto files = makeAudioFiles (root, { "a.wav", "b.wav" });
    const auto libraryFile = folder.file ("library.xml");
    // An element the store does not know, placed there before the first import, so each later
    // write has to carry it along.
    libraryFile.replaceWithText ("<QuorvelLibrary><Note text=\"keep me\"/></QuorvelLibrary>");

    FileBackedLibraryStore store (libraryFile);
    ASSERT_TRUE (store.importFolder (root, wavWildcard).wasOk());

    EXPECT_TRUE (store.removeSample (files[0].getFullPathName()).wasOk());
    EXPECT_EQ (store.getNumSamples(), 1);
    EXPECT_TRUE (files[0].existsAsFile());

    // Removing a path the library does not hold changes nothing; b.wav remains.
    store.removeSample ("/not/in/library.wav");
    EXPECT_EQ (store.getNumSamples(), 1);

    EXPECT_TRUE (store.clearLibrary().wasOk());
    EXPECT_EQ (store.getNumSamples(), 0);
    // The roots go along with the samples; if they stayed, the next rescan would bring the cleared
    // samples back.
    EXPECT_EQ (countElements (libraryFile, "RootDir"), 0);
    EXPECT_EQ (countElements (libraryFile, "Note"), 1);
    EXPECT_TRUE (files[0].existsAsFile());
    EXPECT_TRUE (files[1].existsAsFile());
}

TEST (LibraryFavourites, setAndClearKeepingOtherFields)
{
    TempFolder folder;
    const auto files = makeAudioFiles (folder.file ("Kit"), { "a.wav", "b.wav" });
    FileBackedLibraryStore store (folder.file ("library.xml"));
    ASSERT_TRUE (store.importFolder (folder.file ("Kit"), wavWildcard).wasOk());

    // Both values differ from their defaults, so a favourite call that wrote a fresh record in
    // place of the stored one would show up below.
    SampleMetadata saved;
    saved.rootNote = 43;
    saved.trimStart = 10.0;
    store.save (files[1].getFullPathName(), saved);

    store.setFavourite (files[1].getFullPathName(), true);
    const auto favourites = store.getFavourites();
    ASSERT_EQ (favourites.size(), 1u);
    EXPECT_EQ (favourites[0].metadata.rootNote, 43);
    EXPECT_DOUBLE_EQ (favourites[0].metadata.trimStart, 10.0);
    EXPECT_TRUE (favourites[0].metadata.favorite);
    EXPECT_EQ (store.getSamplesInCategory ("Kit").size(), 2u) << "a favourite stays in its category";

    // Clearing the flag takes the sample out of the favourites only; the record stays stored with
    // its root note.
    store.setFavourite (files[1].getFullPathName(), false);
    EXPECT_TRUE (store.getFavourites().empty());
    EXPECT_EQ (store.load (files[1].getFullPathName())->rootNote, 43);
}

TEST (LibraryFavourites, doNotOverwriteAnotherInstancesNewerEdit)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    const auto path = makeAudioFiles (folder.file ("Kit"), { "a.wav" })[0].getFullPathName();
    // Both stores open the file before anything is saved, so each holds its own memory from then
    // on.
    FileBackedLibraryStore mine (libraryFile);
    FileBackedLibraryStore theirs (libraryFile);

    SampleMetadata old;
    old.rootNote = 50;
    mine.save (path, old);

    // Without this reload the second store would not know the path, and the dereferenced load on
    // the next line would have no value.
    theirs.reload();
    SampleMetadata newer = *theirs.load (path);
    newer.rootNote = 52;
    theirs.save (path, newer);

    // The flag is set on the record as it is now in the file. Writing the record from memory would
    // put the root note back from 52 to 50.
    mine.setFavourite (path, true); // mine still holds root 50 in memory
    const auto result = FileBackedLibraryStore (libraryFile).load (path);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->rootNote, 52);
    EXPECT_TRUE (result->favorite);
}

TEST (LibraryFavourites, neverSavedSampleIsSeededFromItsOwnElement)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    // The element has a trim start, a fade and a uuid, but no root note, and no audio file is
    // created for it.
    libraryFile.replaceWithText ("<QuorvelLibrary><Sample path=\"/q/Kit/pad.wav\" name=\"pad\" category=\"Kit\""
                                 " trimStart=\"120.0\" fadeOutMs=\"30.0\" uuid=\"00112233445566778899aabbccddeeff\"/>"
                                 "</QuorvelLibrary>");
    FileBackedLibraryStore store (libraryFile);
    store.setFavourite ("/q/Kit/pad.wav", true);

    const auto record = store.load ("/q/Kit/pad.wav");
    ASSERT_TRUE (record.has_value());
    EXPECT_TRUE (record->favorite);
    // The first favourite call builds the record from the element's own attributes. Starting from
    // defaults would give -1.0 here and 0.0 for the fade, and would lose values that were already
    // in the file.
    EXPECT_DOUBLE_EQ (record->trimStart, 120.0);
    EXPECT_FLOAT_EQ (record->fadeOutMs, 30.0f);
    EXPECT_EQ (record->uuid, "00112233445566778899aabbccddeeff");
}
} // namespace qv::test
