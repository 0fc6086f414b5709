// library.xml: its exact form, persistence across store objects, foreign content and write failures.
#include "HostileFiles.h"
#include "LibraryTestHelpers.h"

#include "platform/FileReading.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qv::test
{
namespace
{
// Sets some fields and leaves others at their defaults, so the tests that write this record cover
// both: trimStart and trimEnd stay at -1.0 and fadeOutMs at 0.0. No uuid is set, so the store has
// to supply one.
SampleMetadata makeRecord()
{
    SampleMetadata m;
    m.rootNote = 62;
    m.sustainLoop = true;
    m.loopStart = 100.0;
    m.loopEnd = 2000.5;
    m.fadeInMs = 12.5f;
    m.fadeInCurve = 2;
    // The list is written as one attribute joined with a bar, so these two come out as a|b and
    // must be split again on loading.
    m.collections = { "a", "b" };
    // The ampersand needs escaping in XML: it is written as &amp; and must read back as a plain
    // one.
    m.analysis = "x&y";
    return m;
}
} // namespace

TEST (LibraryFile, firstSaveWritesExactBytes)
{
    // The content folder does not exist yet; the save has to create it before it can write.
    TempFolder folder;
    const auto libraryFile = folder.file ("content/library.xml");
    FileBackedLibraryStore store (libraryFile);
    store.save ("/q/Drums/Kick 01.wav", makeRecord());

    ASSERT_TRUE (store.getLastWriteResult().wasOk());
    const auto text = libraryFile.loadFileAsString();

    // The store makes up the uuid, so it is taken from the written text and put into the expected
    // text. The match holds iterators into this string, which therefore has to be a named variable
    // that outlives it.
    const std::string bytes = text.toStdString();
    std::smatch match;
    ASSERT_TRUE (std::regex_search (bytes, match, std::regex ("uuid=\"([0-9a-f]{32})\"")));
    const juce::String uuid (match[1].str());

    // Name and category are not part of the record; they come from the path, as the file name
    // without its extension and the name of the parent folder. Lines end in CR LF, and wrapped
    // attributes are indented by ten spaces, the width of "  <Sample ", so they line up under the
    // first one. A change in attribute order, wrapping or number format breaks this comparison.
    const juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                  "\r\n"
                                  "<QuorvelLibrary>\r\n"
                                  "  <Sample path=\"/q/Drums/Kick 01.wav\" name=\"Kick 01\" category=\"Drums\" uuid=\""
                                  + uuid
                                  + "\"\r\n"
                                    "          rootNote=\"62\" sustainLoop=\"1\" loopStart=\"100.0\" loopEnd=\"2000.5\"\r\n"
                                    "          favorite=\"0\" collections=\"a|b\" analysis=\"x&amp;y\" trimStart=\"-1.0\"\r\n"
                                    "          trimEnd=\"-1.0\" fadeInMs=\"12.5\" fadeOutMs=\"0.0\" fadeInCurve=\"2\"\r\n"
                                    "          fadeOutCurve=\"0\"/>\r\n"
                                    "</QuorvelLibrary>\r\n";
    EXPECT_EQ (text, expected);
}

TEST (LibraryFile, recordRoundTripsThroughTheFile)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    // This store is a temporary and is gone at the end of the statement, so what the reader
    // returns below can only have come from the file.
    FileBackedLibraryStore (libraryFile).save ("/q/Drums/Kick 01.wav", makeRecord());

    FileBackedLibraryStore reader (libraryFile);
    const auto loaded = reader.load ("/q/Drums/Kick 01.wav");
    ASSERT_TRUE (loaded.has_value());
    EXPECT_EQ (loaded->rootNote, 62);
    EXPECT_TRUE (loaded->sustainLoop);
    EXPECT_DOUBLE_EQ (loaded->loopStart, 100.0);
    EXPECT_DOUBLE_EQ (loaded->loopEnd, 2000.5);
    // Never set by makeRecord, so this checks that a default written as -1.0 also comes back
    // unchanged.
    EXPECT_DOUBLE_EQ (loaded->trimStart, -1.0);
    EXPECT_FLOAT_EQ (loaded->fadeInMs, 12.5f);
    EXPECT_EQ (loaded->fadeInCurve, 2);
    EXPECT_EQ (loaded->collections, juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (loaded->analysis, "x&y");
    EXPECT_EQ (loaded->uuid.length(), 32);
    EXPECT_FALSE (reader.load ("/q/drums/kick 01.wav").has_value()) << "paths compare exactly";
}

TEST (LibraryFile, noFileStartsEmptyAndFirstSaveCreatesFolders)
{
    // Constructing a store on a path without a file is no error and writes nothing. The file and
    // both folders above it appear with the first save, and no temporary file may stay behind
    // beside it.
    TempFolder folder;
    const auto libraryFile = folder.file ("a/b/library.xml");
    FileBackedLibraryStore store (libraryFile);
    EXPECT_EQ (store.getNumSamples(), 0);
    EXPECT_FALSE (libraryFile.exists());

    store.save ("/q/x.wav", {});
    EXPECT_TRUE (libraryFile.existsAsFile());
    EXPECT_EQ (countTemporaryFiles (libraryFile), 0);
}

TEST (LibraryFile, emptyFileNameMeansLibraryInContentFolder)
{
    // An empty juce::File stands for the default location. The store is only constructed and asked
    // for its path here; a save would write to the content folder instead of a temporary one.
    EXPECT_EQ (FileBackedLibraryStore::getDefaultLibraryFile(), getContentDirectory().getChildFile ("library.xml"));

    // Braces are needed: with parentheses this line would declare a function named store.
    FileBackedLibraryStore store { juce::File() };
    EXPECT_EQ (store.getLibraryFile(), FileBackedLibraryStore::getDefaultLibraryFile());
}

TEST (LibraryFile, saveKeepsOrReplacesUuid)
{
    TempFolder folder;
    FileBackedLibraryStore store (folder.file ("library.xml"));
    store.save ("/q/x.wav", {});
    // The first save had no uuid in its record, so this is the one the store made up.
    const auto first = store.load ("/q/x.wav")->uuid;

    // A record without a uuid keeps the stored one, so a caller can save fresh metadata without
    // knowing the sample's identity. A record that brings its own uuid replaces it.
    SampleMetadata edited;
    edited.rootNote = 50;
    store.save ("/q/x.wav", edited);
    EXPECT_EQ (store.load ("/q/x.wav")->uuid, first);

    edited.uuid = "0123456789abcdef0123456789abcdef";
    store.save ("/q/x.wav", edited);
    EXPECT_EQ (store.load ("/q/x.wav")->uuid, edited.uuid);
}

TEST (LibraryFile, savedDefaultsCountAsStoredAndImportOnlyDoesNot)
{
    TempFolder folder;
    const auto samples = makeAudioFiles (folder.file ("Drums"), { "kick.wav" });
    FileBackedLibraryStore store (folder.file ("library.xml"));
    ASSERT_TRUE (store.importFolder (folder.file ("Drums"), wavWildcard).wasOk());
    const auto path = samples[0].getFullPathName();
    // An import lists the file but stores no record, so load returns nothing although the sample
    // is in the library. Callers can thus tell "known" from "saved".
    EXPECT_FALSE (store.load (path).has_value());

    // Saving a default record still counts as saving: load now returns a value, with the default
    // root note of 60.
    store.save (path, {});
    ASSERT_TRUE (store.load (path).has_value());
    EXPECT_EQ (store.load (path)->rootNote, 60);

    const auto xml = readLibraryXml (store.getLibraryFile());
    // Child 0 is the RootDir element of the import, child 1 the sample. The five attributes from
    // the import keep their places and the record's are appended after them, which is why missing
    // stands before rootNote here.
    EXPECT_EQ (attributeNames (*xml->getChildElement (1)),
               juce::StringArray ({ "path", "name", "category", "uuid", "missing", "rootNote", "sustainLoop",
                                    "loopStart", "loopEnd", "favorite", "collections", "analysis", "trimStart",
                                    "trimEnd", "fadeInMs", "fadeOutMs", "fadeInCurve", "fadeOutCurve" }));
}

TEST (LibraryFile, changeOfOneStoreIsSeenByAnotherAfterItsOwnChange)
{
    // Two stores on one file, as with two running instances. Each answers reads from its own
    // memory and takes in the other's changes when it makes a change itself or reloads.
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore first (libraryFile);
    FileBackedLibraryStore second (libraryFile);

    SampleMetadata record;
    record.rootNote = 41;
    first.save ("/q/a.wav", record);
    EXPECT_FALSE (second.load ("/q/a.wav").has_value()) << "reads come from memory";

    // The save starts from what the file holds now, not from this store's older memory. Otherwise
    // it would write a library with only b.wav and lose the first store's record.
    second.save ("/q/b.wav", {});
    ASSERT_TRUE (second.load ("/q/a.wav").has_value());
    EXPECT_EQ (second.load ("/q/a.wav")->rootNote, 41);

    // The first store has made no change since b.wav was written, so it needs an explicit reload
    // to see it.
    first.reload();
    EXPECT_TRUE (first.load ("/q/b.wav").has_value());
    EXPECT_TRUE (FileBackedLibraryStore (libraryFile).load ("/q/b.wav").has_value());
}

TEST (LibraryFile, foreignElementsAndAttributesSurviveChanges)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    // The file holds an unknown root attribute, an unknown element with a child of its own, and a
    // sample with an unknown attribute. The path inside the Playlist must not be mistaken for a
    // sample.
    ASSERT_TRUE (libraryFile.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<QuorvelLibrary owner=\"me\"><Playlist id=\"7\"><Item path=\"/q/z.wav\"/></Playlist>"
        "<Sample path=\"/q/x.wav\" rating=\"5\" rootNote=\"48\"/></QuorvelLibrary>\n"));

    FileBackedLibraryStore store (libraryFile);
    store.save ("/q/y.wav", {});
    // Clearing removes both the sample that was in the file and the one just saved, but nothing
    // the store does not own.
    store.clearLibrary();

    const auto xml = readLibraryXml (libraryFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("owner"), "me");
    // Only the Playlist is left. The rating on the sample does not protect that sample from being
    // cleared.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    const auto* playlist = xml->getChildElement (0);
    EXPECT_EQ (playlist->getTagName(), "Playlist");
    EXPECT_EQ (playlist->getStringAttribute ("id"), "7");
    EXPECT_EQ (playlist->getChildElement (0)->getStringAttribute ("path"), "/q/z.wav");
}

TEST (LibraryFile, foreignAttributesOfASampleSurviveASave)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    ASSERT_TRUE (libraryFile.replaceWithText (
        "<QuorvelLibrary><Sample path=\"/q/x.wav\" rating=\"5\" rootNote=\"48\"/></QuorvelLibrary>"));

    FileBackedLibraryStore store (libraryFile);
    SampleMetadata record;
    record.rootNote = 50;
    // The save updates the existing element in place instead of building a new one: rootNote goes
    // from 48 to 50 while rating, which the store does not know, stays at 5.
    store.save ("/q/x.wav", record);

    const auto xml = readLibraryXml (libraryFile);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("rating"), "5");
    EXPECT_EQ (xml->getChildElement (0)->getIntAttribute ("rootNote"), 50);
}

// One kind of content that cannot be read as a library. Both pointers refer to string literals, so
// the cases can be copied freely.
struct UnreadableCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique among the cases.
    const char* label;
    const char* content;
};

class LibraryFileUnreadable : public ::testing::TestWithParam<UnreadableCase>
{};

TEST_P (LibraryFileUnreadable, isMovedAsideNotOverwritten)
{
    // A file that cannot be read as a library may still hold something the user wants. The store
    // starts empty, and once a change is saved the old content lies unchanged under another name
    // with a new library in its place.
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    const juce::String original (GetParam().content);
    ASSERT_TRUE (libraryFile.replaceWithText (original));

    FileBackedLibraryStore store (libraryFile);
    EXPECT_EQ (store.getNumSamples(), 0);
    store.save ("/q/new.wav", {});
    EXPECT_TRUE (store.getLastWriteResult().wasOk());

    const auto aside = folder.file ("library.unreadable.xml");
    ASSERT_TRUE (aside.existsAsFile());
    EXPECT_EQ (aside.loadFileAsString(), original);

    FileBackedLibraryStore fresh (libraryFile);
    // Only the new sample counts. In the foreignRoot case the old file held a well-formed Sample
    // element, which must not be taken over from a root of another name.
    EXPECT_EQ (fresh.getNumSamples(), 1);
    EXPECT_TRUE (fresh.load ("/q/new.wav").has_value());

    // A second unreadable file does not replace the first one kept aside.
    ASSERT_TRUE (libraryFile.replaceWithText (original));
    // This store read a good library earlier and finds the bad content only when it saves. The
    // first kept file has to stay, so the second gets the number (2).
    fresh.save ("/q/other.wav", {});
    EXPECT_EQ (aside.loadFileAsString(), original);
    EXPECT_EQ (folder.file ("library.unreadable(2).xml").loadFileAsString(), original);
}

// The three cases fail at different points: foreignRoot parses but has the wrong root tag, corrupt
// ends in the middle of an element, and notXml has no markup at all.
INSTANTIATE_TEST_SUITE_P (
    Cases, LibraryFileUnreadable,
    ::testing::Values (UnreadableCase { "foreignRoot",
                                        "<OtherLibrary><Sample path=\"/q/x.wav\" rootNote=\"40\"/></OtherLibrary>" },
                       UnreadableCase { "corrupt", "<QuorvelLibrary><Sample path=\"/q/x.wav\"" },
                       UnreadableCase { "notXml", "just some text" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.label); });

TEST (LibraryFile, writeFailureIsReportedAndKeepsTheChangeInMemory)
{
    // A plain file stands where the library's parent folder would have to be, so the folder cannot
    // be created. Unlike missing permissions, this stops root too.
    TempFolder folder;
    ASSERT_TRUE (folder.file ("blocker").replaceWithText ("a file where the library's folder should be"));
    FileBackedLibraryStore store (folder.file ("blocker/library.xml"));

    store.save ("/q/x.wav", {});
    EXPECT_TRUE (store.getLastWriteResult().failed());
    EXPECT_TRUE (store.getLastWriteResult().getErrorMessage().startsWith ("Could not write "));
    // The change stays usable in this session although it did not reach the disk; the write result
    // is what tells the caller about the loss.
    EXPECT_TRUE (store.load ("/q/x.wav").has_value());

    // With a real sample to find, the import cannot fail for want of audio files, so its error has
    // to be that of the write.
    const auto samples = makeAudioFiles (folder.file ("Drums"), { "kick.wav" });
    const auto result = store.importFolder (folder.file ("Drums"), wavWildcard);
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Could not write " + folder.file ("blocker/library.xml").getFullPathName());
    EXPECT_TRUE (store.clearLibrary().failed());
}

TEST (LibraryFile, failedReplacementLeavesTheTargetAndNoTemporaryFile)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    ASSERT_TRUE (libraryFile.createDirectory().wasOk()); // a folder in the way
    // The entry keeps the folder from being removed as an empty one, and its survival below shows
    // that the failed replacement left the target alone.
    ASSERT_TRUE (libraryFile.getChildFile ("occupied").replaceWithText ("x"));

    FileBackedLibraryStore store (libraryFile);
    // The path is not in the library, yet the call still has to report the failure rather than
    // succeed because there was nothing to remove.
    EXPECT_TRUE (store.removeSample ("/q/x.wav").failed());
    EXPECT_TRUE (libraryFile.getChildFile ("occupied").existsAsFile());
    EXPECT_EQ (countTemporaryFiles (libraryFile), 0);
}

TEST (LibraryFile, stateChildIsEmpty)
{
    TempFolder folder;
    FileBackedLibraryStore store (folder.file ("library.xml"));
    store.save ("/q/x.wav", {});
    // The saved sample does not appear in the state: the tree is only a typed, empty node, since
    // the samples live in library.xml.
    const auto state = store.toValueTree();
    EXPECT_TRUE (state.hasType (MetadataIds::sampleMetadataStore));
    EXPECT_EQ (state.getNumChildren(), 0);
    EXPECT_EQ (state.getNumProperties(), 0);
}

TEST (LibraryFile, restoreAddsOnlyNewAbsolutePathsWithExactlyTheirProperties)
{
    // Restoring only fills gaps. A path already in the library keeps its stored record, a new
    // absolute path is added with just the properties its child carries, and relative or empty
    // paths are dropped.
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore store (libraryFile);
    SampleMetadata kept;
    kept.rootNote = 40;
    store.save ("/q/known.wav", kept);

    juce::ValueTree state (MetadataIds::sampleMetadataStore);
    // The tree is captured by reference, so each call adds one child carrying nothing but a path
    // and a root note.
    const auto addChild = [&state] (const juce::String& path, int root) {
        juce::ValueTree child (MetadataIds::sample);
        child.setProperty (MetadataIds::path, path, nullptr);
        child.setProperty (MetadataIds::rootNote, root, nullptr);
        state.appendChild (child, nullptr);
    };
    addChild ("/q/known.wav", 70);
    addChild ("/q/new.wav", 45);
    addChild ("relative/evil.wav", 46);
    addChild ("", 47);
    store.restoreFromValueTree (state);

    EXPECT_EQ (store.load ("/q/known.wav")->rootNote, 40) << "the library file wins";
    EXPECT_EQ (store.load ("/q/new.wav")->rootNote, 45);
    // Of the four children one was known, one is new and two have no absolute path, which leaves
    // known.wav and new.wav.
    EXPECT_EQ (store.getNumSamples(), 2);

    const auto xml = readLibraryXml (libraryFile);
    // Child 0 is known.wav, saved earlier. The restored element gets no name, category, uuid or
    // default values, so the file shows only what the state really contained.
    const auto* added = xml->getChildElement (1);
    EXPECT_EQ (attributeNames (*added), juce::StringArray ({ "path", "rootNote" }));

    // Without a category property the restored sample falls under the empty category. The saved
    // one is not listed here, as its save gave it a category from its folder.
    const auto entries = store.getSamplesInCategory ({});
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].name, "");
    EXPECT_EQ (entries[0].path, "/q/new.wav");
}

TEST (LibraryFile, restoreWithNothingNewWritesNothing)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore store (libraryFile);

    juce::ValueTree wrongType ("Something");
    juce::ValueTree child (MetadataIds::sample);
    child.setProperty (MetadataIds::path, "/q/x.wav", nullptr);
    // A ValueTree is a reference to shared data and can have only one parent. The copy lets the
    // child be changed and appended to the second tree below without affecting this one.
    wrongType.appendChild (child.createCopy(), nullptr);
    store.restoreFromValueTree (wrongType);

    juce::ValueTree onlyRelative (MetadataIds::sampleMetadataStore);
    child.setProperty (MetadataIds::path, "x.wav", nullptr);
    onlyRelative.appendChild (child, nullptr);
    // This tree has the right type but only a relative path, so nothing remains to be added and
    // not even an empty library file may be created.
    store.restoreFromValueTree (onlyRelative);

    EXPECT_FALSE (libraryFile.exists());
    EXPECT_EQ (store.getNumSamples(), 0);
}
} // namespace qv::test

namespace qv::test
{
/** library.xml replaced by what is no library file: every read returns at once with the reason,
    the library the store held stays in memory and, with the next change, on disk; the thing that
    was in the way is kept aside, unread. */
TEST (LibraryFile, whatIsNoLibraryFileIsNotReadAndTheLibraryStays)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    const auto elsewhere = folder.file ("elsewhere");
    ASSERT_TRUE (makeFifo (elsewhere));
    // This one store lives through all the rounds and gains a sample in each, so every round also
    // checks that the earlier samples are still there.
    FileBackedLibraryStore store (libraryFile);
    SampleMetadata record;
    record.rootNote = 41;
    ASSERT_TRUE (store.save ("/q/kept.wav", record).wasOk());

    // Each thing is made only when its round begins, because they all go to the same path. The
    // huge file is one byte over the limit, at 268435457 bytes.
    const struct
    {
        const char* label;
        std::function<bool()> make;
        juce::String reason;
    } cases[] = {
        { "fifo", [&] { return makeFifo (libraryFile); }, "Not a regular file: " + libraryFile.getFullPathName() },
        { "link to a device", [&] { return makeLink (libraryFile, "/dev/zero"); },
          "Not a regular file: " + libraryFile.getFullPathName() },
        { "link to a fifo", [&] { return makeLink (libraryFile, elsewhere.getFullPathName()); },
          "Not a regular file: " + libraryFile.getFullPathName() },
        { "huge", [&] { return makeSparseFile (libraryFile, 256 * 1024 * 1024 + 1); },
          "File too large (over 256.0 MB): " + libraryFile.getFullPathName() },
    };

    // The number of samples the library should hold at the start of a round; it also numbers the
    // new sample's path.
    int kept = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The round before left a regular library file here. It has to go first so that the FIFO,
        // link or huge file can be created in its place.
        ASSERT_TRUE (libraryFile.deleteFile());
        ASSERT_TRUE (c.make());
        const std::vector<juce::File> fifos { libraryFile, elsewhere };

        juce::ValueTree scratch ("QuorvelLibrary");
        juce::String why;
        // Starts as the opposite of the expected outcome, so a read that sets nothing fails the
        // check below.
        auto outcome = LibraryFile::ReadOutcome::loaded;
        // Opening a FIFO for reading blocks until something opens it for writing, and /dev/zero
        // never ends, so a plain read could hang the test run. The reading is therefore done under
        // a time limit.
        ASSERT_TRUE (returnsInTime ([&] { outcome = LibraryFile (libraryFile).readInto (scratch, &why); }, fifos));
        EXPECT_EQ (outcome, LibraryFile::ReadOutcome::unreadable);
        EXPECT_EQ (why, c.reason);

        ASSERT_TRUE (returnsInTime ([&] { FileBackedLibraryStore another (libraryFile); }, fifos));
        // A reload that meets an unreadable file must not empty the store: the samples in memory
        // are the only copy left, and the save below writes them out again.
        ASSERT_TRUE (returnsInTime ([&] { store.reload(); }, fifos));
        EXPECT_EQ (store.getNumSamples(), kept);
        ASSERT_TRUE (store.load ("/q/kept.wav").has_value());
        EXPECT_EQ (store.load ("/q/kept.wav")->rootNote, 41);

        // Starts as a failure, so a save that never ran cannot pass for a good one.
        juce::Result saved = juce::Result::fail ("not run");
        ASSERT_TRUE (returnsInTime ([&] { saved = store.save ("/q/new " + juce::String (kept) + ".wav", record); }, fifos));
        EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
        ++kept;

        // Written anew beside the thing kept aside, with the whole library.
        EXPECT_TRUE (platform::isRegularFile (libraryFile));
        // The count has already gone up: after the first round it is 2 and the name has no number,
        // after the second it is 3 and the name ends in (2), and so on up to (4).
        const auto aside = kept == 2 ? folder.file ("library.unreadable.xml")
                                     : folder.file ("library.unreadable(" + juce::String (kept - 1) + ").xml");
        EXPECT_TRUE (aside.exists() || aside.isSymbolicLink());
        // Only the huge file is a regular one. The FIFO and the links must still be what they
        // were, which shows they were moved and not read or copied.
        EXPECT_EQ (platform::isRegularFile (aside), juce::String (c.label) == "huge");
        FileBackedLibraryStore fresh (libraryFile);
        EXPECT_EQ (fresh.getNumSamples(), kept);
        EXPECT_TRUE (fresh.load ("/q/kept.wav").has_value());
    }
}

/** Names, categories and paths of megabytes in a library file or a host state are cut where they
    are read; real ones stay whole. */
TEST (LibraryFile, hugeNamesAndPathsAreCutWhereTheyAreRead)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    // About two million characters, far beyond the limits of 1024 for names and categories and
    // 32767 for paths that are checked below.
    const auto huge = juce::String::repeatedString ("h", 2 * 1024 * 1024);
    const auto hugePath = "/q/" + huge + ".wav";
    juce::XmlElement library ("QuorvelLibrary");
    auto* sample = library.createNewChildElement ("Sample");
    sample->setAttribute ("path", hugePath);
    sample->setAttribute ("name", huge);
    sample->setAttribute ("category", huge);
    sample->setAttribute ("rootNote", 50);
    auto* real = library.createNewChildElement ("Sample");
    // With 1000 characters this lies just under the limit of 1024, so the name, category and path
    // have to come back whole.
    const auto longName = juce::String::repeatedString ("r", 1000);
    real->setAttribute ("path", "/q/" + longName + ".wav");
    real->setAttribute ("name", longName);
    real->setAttribute ("category", longName);
    ASSERT_TRUE (library.writeTo (libraryFile));

    FileBackedLibraryStore store (libraryFile);
    const auto categories = store.getCategories();
    ASSERT_EQ (categories.size(), 2);
    EXPECT_TRUE (categories.contains (huge.substring (0, 1024)));
    EXPECT_TRUE (categories.contains (longName));
    const auto cut = store.getSamplesInCategory (huge.substring (0, 1024));
    ASSERT_EQ (cut.size(), 1u);
    EXPECT_EQ (cut[0].name, huge.substring (0, 1024));
    // The cut takes the end, so the path keeps "/q/" and 32764 letters and loses its extension.
    // The sample still counts as an entry and keeps its root note.
    EXPECT_EQ (cut[0].path, hugePath.substring (0, 32767));
    EXPECT_EQ (cut[0].metadata.rootNote, 50);
    const auto whole = store.getSamplesInCategory (longName);
    ASSERT_EQ (whole.size(), 1u);
    EXPECT_EQ (whole[0].name, longName);
    EXPECT_EQ (whole[0].path, "/q/" + longName + ".wav");

    juce::ValueTree state ("SampleMetadataStore");
    juce::ValueTree fromState ("Sample");
    // The prefix differs from that of the sample in the file because restoring skips paths the
    // library already holds. It is still absolute, as a restored path has to be.
    fromState.setProperty ("path", "/s/" + huge, nullptr);
    fromState.setProperty ("name", huge, nullptr);
    // Kept short so that the entry can be looked up by it while its name and path are cut.
    fromState.setProperty ("category", "from state", nullptr);
    fromState.setProperty ("rootNote", 40, nullptr);
    state.appendChild (fromState, nullptr);
    store.restoreFromValueTree (state);
    const auto restored = store.getSamplesInCategory ("from state");
    ASSERT_EQ (restored.size(), 1u);
    EXPECT_EQ (restored[0].name, huge.substring (0, 1024));
    EXPECT_EQ (restored[0].path, ("/s/" + huge).substring (0, 32767));
}
} // namespace qv::test

namespace qv::test
{
/** A library file the user made read-only is left as it is, and the change is reported as not
    written, as with a read-only folder. Root may write any file: run as root, the change is made
    by a helper process running as an ordinary user, who owns the folder and the file. */
TEST (LibraryFile, aReadOnlyLibraryFileIsLeftAsItIsAndTheSaveFails)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    ASSERT_TRUE (FileBackedLibraryStore (libraryFile).save ("/q/kept.wav", makeRecord()).wasOk());
    const auto original = libraryFile.loadFileAsString();
    // Read-only for its owner as well. The folder stays writable, so a temporary file could be
    // created and renamed over the library; only heeding the file's own mode prevents that.
    ASSERT_EQ (::chmod (libraryFile.getFullPathName().toRawUTF8(), 0444), 0);

    juce::StringArray command;
    if (::geteuid() == 0)
    {
        // The same number stands as text in the setpriv arguments below; the two have to match, or
        // the helper would not own the files.
        constexpr int nobody = 65534;
        for (const auto& owned : { folder.get(), libraryFile })
            ASSERT_EQ (::chown (owned.getFullPathName().toRawUTF8(), nobody, nobody), 0);
        // The double dash ends setpriv's own options, so what is appended next is taken as the
        // command to run.
        command.addArray ({ "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--" });
    }
    command.addArray ({ QV_LIBRARY_WRITER, libraryFile.getFullPathName(), folder.file ("new").getFullPathName(), "1" });

    juce::ChildProcess writer;
    ASSERT_TRUE (writer.start (command));
    // The exit code means something only once the process has ended; the wait is limited to 60000
    // ms, one minute.
    ASSERT_TRUE (writer.waitForProcessToFinish (60000));
    EXPECT_EQ (writer.getExitCode(), 1u) << "the save was reported as written";

    struct stat info;
    ASSERT_EQ (::stat (libraryFile.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits from the mode. Unchanged permissions, together with the
    // unchanged text, show that the file was neither rewritten nor replaced by one with other
    // rights.
    EXPECT_EQ (info.st_mode & 0777, 0444u);
    EXPECT_EQ (libraryFile.loadFileAsString(), original);
    EXPECT_EQ (countTemporaryFiles (libraryFile), 0);
}
} // namespace qv::test
