// library.xml: its exact form, persistence across store objects, foreign content and write failures.
#include "LibraryTestHelpers.h"

#include <gtest/gtest.h>

#include <regex>

namespace qv::test
{
namespace
{
SampleMetadata makeRecord()
{
    SampleMetadata m;
    m.rootNote = 62;
    m.sustainLoop = true;
    m.loopStart = 100.0;
    m.loopEnd = 2000.5;
    m.fadeInMs = 12.5f;
    m.fadeInCurve = 2;
    m.collections = { "a", "b" };
    m.analysis = "x&y";
    return m;
}
} // namespace

TEST (LibraryFile, firstSaveWritesExactBytes)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("content/library.xml");
    FileBackedLibraryStore store (libraryFile);
    store.save ("/q/Drums/Kick 01.wav", makeRecord());

    ASSERT_TRUE (store.getLastWriteResult().wasOk());
    const auto text = libraryFile.loadFileAsString();

    const std::string bytes = text.toStdString();
    std::smatch match;
    ASSERT_TRUE (std::regex_search (bytes, match, std::regex ("uuid=\"([0-9a-f]{32})\"")));
    const juce::String uuid (match[1].str());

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
    FileBackedLibraryStore (libraryFile).save ("/q/Drums/Kick 01.wav", makeRecord());

    FileBackedLibraryStore reader (libraryFile);
    const auto loaded = reader.load ("/q/Drums/Kick 01.wav");
    ASSERT_TRUE (loaded.has_value());
    EXPECT_EQ (loaded->rootNote, 62);
    EXPECT_TRUE (loaded->sustainLoop);
    EXPECT_DOUBLE_EQ (loaded->loopStart, 100.0);
    EXPECT_DOUBLE_EQ (loaded->loopEnd, 2000.5);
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
    EXPECT_EQ (FileBackedLibraryStore::getDefaultLibraryFile(), getContentDirectory().getChildFile ("library.xml"));

    FileBackedLibraryStore store { juce::File() };
    EXPECT_EQ (store.getLibraryFile(), FileBackedLibraryStore::getDefaultLibraryFile());
}

TEST (LibraryFile, saveKeepsOrReplacesUuid)
{
    TempFolder folder;
    FileBackedLibraryStore store (folder.file ("library.xml"));
    store.save ("/q/x.wav", {});
    const auto first = store.load ("/q/x.wav")->uuid;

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
    EXPECT_FALSE (store.load (path).has_value());

    store.save (path, {});
    ASSERT_TRUE (store.load (path).has_value());
    EXPECT_EQ (store.load (path)->rootNote, 60);

    const auto xml = readLibraryXml (store.getLibraryFile());
    EXPECT_EQ (attributeNames (*xml->getChildElement (1)),
               juce::StringArray ({ "path", "name", "category", "uuid", "missing", "rootNote", "sustainLoop",
                                    "loopStart", "loopEnd", "favorite", "collections", "analysis", "trimStart",
                                    "trimEnd", "fadeInMs", "fadeOutMs", "fadeInCurve", "fadeOutCurve" }));
}

TEST (LibraryFile, changeOfOneStoreIsSeenByAnotherAfterItsOwnChange)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore first (libraryFile);
    FileBackedLibraryStore second (libraryFile);

    SampleMetadata record;
    record.rootNote = 41;
    first.save ("/q/a.wav", record);
    EXPECT_FALSE (second.load ("/q/a.wav").has_value()) << "reads come from memory";

    second.save ("/q/b.wav", {});
    ASSERT_TRUE (second.load ("/q/a.wav").has_value());
    EXPECT_EQ (second.load ("/q/a.wav")->rootNote, 41);

    first.reload();
    EXPECT_TRUE (first.load ("/q/b.wav").has_value());
    EXPECT_TRUE (FileBackedLibraryStore (libraryFile).load ("/q/b.wav").has_value());
}

TEST (LibraryFile, foreignElementsAndAttributesSurviveChanges)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    ASSERT_TRUE (libraryFile.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<QuorvelLibrary owner=\"me\"><Playlist id=\"7\"><Item path=\"/q/z.wav\"/></Playlist>"
        "<Sample path=\"/q/x.wav\" rating=\"5\" rootNote=\"48\"/></QuorvelLibrary>\n"));

    FileBackedLibraryStore store (libraryFile);
    store.save ("/q/y.wav", {});
    store.clearLibrary();

    const auto xml = readLibraryXml (libraryFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("owner"), "me");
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
    store.save ("/q/x.wav", record);

    const auto xml = readLibraryXml (libraryFile);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("rating"), "5");
    EXPECT_EQ (xml->getChildElement (0)->getIntAttribute ("rootNote"), 50);
}

struct UnreadableCase
{
    const char* label;
    const char* content;
};

class LibraryFileUnreadable : public ::testing::TestWithParam<UnreadableCase>
{};

TEST_P (LibraryFileUnreadable, isMovedAsideNotOverwritten)
{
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
    EXPECT_EQ (fresh.getNumSamples(), 1);
    EXPECT_TRUE (fresh.load ("/q/new.wav").has_value());

    // A second unreadable file does not replace the first one kept aside.
    ASSERT_TRUE (libraryFile.replaceWithText (original));
    fresh.save ("/q/other.wav", {});
    EXPECT_EQ (aside.loadFileAsString(), original);
    EXPECT_EQ (folder.file ("library.unreadable(2).xml").loadFileAsString(), original);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, LibraryFileUnreadable,
    ::testing::Values (UnreadableCase { "foreignRoot",
                                        "<OtherLibrary><Sample path=\"/q/x.wav\" rootNote=\"40\"/></OtherLibrary>" },
                       UnreadableCase { "corrupt", "<QuorvelLibrary><Sample path=\"/q/x.wav\"" },
                       UnreadableCase { "notXml", "just some text" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.label); });

TEST (LibraryFile, writeFailureIsReportedAndKeepsTheChangeInMemory)
{
    TempFolder folder;
    ASSERT_TRUE (folder.file ("blocker").replaceWithText ("a file where the library's folder should be"));
    FileBackedLibraryStore store (folder.file ("blocker/library.xml"));

    store.save ("/q/x.wav", {});
    EXPECT_TRUE (store.getLastWriteResult().failed());
    EXPECT_TRUE (store.getLastWriteResult().getErrorMessage().startsWith ("Could not write "));
    EXPECT_TRUE (store.load ("/q/x.wav").has_value());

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
    ASSERT_TRUE (libraryFile.getChildFile ("occupied").replaceWithText ("x"));

    FileBackedLibraryStore store (libraryFile);
    EXPECT_TRUE (store.removeSample ("/q/x.wav").failed());
    EXPECT_TRUE (libraryFile.getChildFile ("occupied").existsAsFile());
    EXPECT_EQ (countTemporaryFiles (libraryFile), 0);
}

TEST (LibraryFile, stateChildIsEmpty)
{
    TempFolder folder;
    FileBackedLibraryStore store (folder.file ("library.xml"));
    store.save ("/q/x.wav", {});
    const auto state = store.toValueTree();
    EXPECT_TRUE (state.hasType (MetadataIds::sampleMetadataStore));
    EXPECT_EQ (state.getNumChildren(), 0);
    EXPECT_EQ (state.getNumProperties(), 0);
}

TEST (LibraryFile, restoreAddsOnlyNewAbsolutePathsWithExactlyTheirProperties)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore store (libraryFile);
    SampleMetadata kept;
    kept.rootNote = 40;
    store.save ("/q/known.wav", kept);

    juce::ValueTree state (MetadataIds::sampleMetadataStore);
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
    EXPECT_EQ (store.getNumSamples(), 2);

    const auto xml = readLibraryXml (libraryFile);
    const auto* added = xml->getChildElement (1);
    EXPECT_EQ (attributeNames (*added), juce::StringArray ({ "path", "rootNote" }));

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
    wrongType.appendChild (child.createCopy(), nullptr);
    store.restoreFromValueTree (wrongType);

    juce::ValueTree onlyRelative (MetadataIds::sampleMetadataStore);
    child.setProperty (MetadataIds::path, "x.wav", nullptr);
    onlyRelative.appendChild (child, nullptr);
    store.restoreFromValueTree (onlyRelative);

    EXPECT_FALSE (libraryFile.exists());
    EXPECT_EQ (store.getNumSamples(), 0);
}
} // namespace qv::test
