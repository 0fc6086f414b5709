// The processor's side of the library: saving metadata, collecting and missing-sample recovery.
#include "HostileFiles.h"
#include "LibraryTestHelpers.h"
#include "ScopedEnvironment.h"
#include "platform/Platform.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

namespace qv::test
{
namespace
{
// Drives a whole processor through loading, editing, saving, collecting and missing-sample
// recovery, then checks the outcome from three sides: the processor's snapshot, the record in its
// library store and, for one collect, the library's XML. Collecting goes to a folder inside the
// test's temporary one, chosen through the environment, so the real music folder is left alone.
// Members are built in the order declared and destroyed in reverse: the folder has to come before
// the variable that holds its path, and the processor last, so that it lives wholly within both.
// Recovery tests start from markSampleMissing, which stands for a session whose file is gone.
struct CollectingFixture : public ::testing::Test
{
    TempFolder folder;
    ScopedEnvironment collectDir { "QUORVEL_COLLECT_DIR", folder.file ("collect").getFullPathName() };
    QuorvelProcessor processor;

    // Only builds the path. Nothing creates the Collected folder until a collect runs, so tests
    // that plant a file there first create the parent directory themselves.
    juce::File collected (const juce::String& name) const { return folder.file ("collect/Collected/" + name); }
};
} // namespace

TEST (CollectDirectory, followsTheEnvironmentElseTheMusicFolder)
{
    {
        // The inner block ends this setting before the next one begins, so the two are never
        // nested. The space in the path checks that the value is taken as it stands.
        const ScopedEnvironment set ("QUORVEL_COLLECT_DIR", "/q/collect here");
        EXPECT_EQ (QuorvelProcessor::getCollectDirectory().getFullPathName(), "/q/collect here");
    }
    const ScopedEnvironment empty ("QUORVEL_COLLECT_DIR", "");
    EXPECT_EQ (QuorvelProcessor::getCollectDirectory(), platform::getMusicDirectory().getChildFile ("Quorvel Library"));
}

TEST_F (CollectingFixture, saveMetadataStoresTheEditStateAndMarksTheRootSaved)
{
    const auto source = writeTone (folder.file ("src/tone.wav"));
    ASSERT_TRUE (processor.loadSampleFile (source).wasOk());
    processor.setFadeIn (20.0f, 1);
    processor.setTrimRange (100.0, 20000.0);
    // Note 50 is D2 in the naming used here, where C2 is 48: 48 + 2 = 50. The description checked
    // at the end spells the same note.
    processor.setRootNoteOverride (50);
    EXPECT_TRUE (processor.saveMetadata().wasOk());

    const auto record = processor.getLibraryStore().load (source.getFullPathName());
    ASSERT_TRUE (record.has_value());
    EXPECT_EQ (record->rootNote, 50);
    EXPECT_FLOAT_EQ (record->fadeInMs, 20.0f);
    EXPECT_EQ (record->fadeInCurve, 1);
    EXPECT_DOUBLE_EQ (record->trimStart, 100.0);
    EXPECT_DOUBLE_EQ (record->trimEnd, 20000.0);
    // No loop was set, so the record must say so in both ways: the flag is off and the loop start
    // is -1, the mark for an unset point.
    EXPECT_FALSE (record->sustainLoop);
    EXPECT_DOUBLE_EQ (record->loopStart, -1.0);
    // An override alone leaves the source at manualOverride; it is the successful save that turns
    // it into savedMetadata.
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::savedMetadata);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.description, "saved metadata: D2");
}

TEST_F (CollectingFixture, saveMetadataStoresTheActiveLoopAsPoints)
{
    const auto source = writeTone (folder.file ("src/tone.wav"));
    ASSERT_TRUE (processor.loadSampleFile (source).wasOk());
    processor.setLoopPoints (4410.0, 13230.0);
    processor.saveMetadata();

    const auto record = processor.getLibraryStore().load (source.getFullPathName());
    // The expected points are those the processor reports, not the 4410 and 13230 passed in, so
    // the test checks that the active region is stored, whatever the processor made of the
    // request.
    const auto loop = processor.getLoopRegion();
    ASSERT_TRUE (record.has_value() && loop.valid);
    EXPECT_TRUE (record->sustainLoop);
    EXPECT_DOUBLE_EQ (record->loopStart, loop.start);
    EXPECT_DOUBLE_EQ (record->loopEnd, loop.end);
}

TEST_F (CollectingFixture, saveMetadataWithoutSampleDoesNothing)
{
    // Compared with an earlier count rather than with zero: the fixture redirects the collect
    // folder, not the library file, so the store may hold records already.
    const auto samplesBefore = processor.getLibraryStore().getNumSamples();
    EXPECT_TRUE (processor.saveMetadata().wasOk());
    EXPECT_EQ (processor.getLibraryStore().getNumSamples(), samplesBefore);
}

TEST (SaveMetadata, aLibraryFileThatCannotBeWrittenIsReportedAndTheRootStaysUnsaved)
{
    TempFolder folder;
    // A regular file in the place of the parent folder makes the write fail for every user, which
    // removed write permissions would not do for root.
    ASSERT_TRUE (folder.file ("blocker").replaceWithText ("a file where the library's folder should be"));
    const auto libraryFile = folder.file ("blocker/library.xml");
    // Has to be set before the processor is constructed, which is why this test does without the
    // fixture, whose processor exists before the test body runs.
    const ScopedEnvironment library ("QUORVEL_LIBRARY_FILE", libraryFile.getFullPathName());
    QuorvelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (writeTone (folder.file ("src/tone.wav"))).wasOk());
    processor.setRootNoteOverride (50);

    const auto saved = processor.saveMetadata();

    EXPECT_TRUE (saved.failed());
    EXPECT_EQ (saved.getErrorMessage(), "Could not write " + libraryFile.getFullPathName());
    // The root may count as saved only once the write has succeeded; otherwise the user would be
    // told that an unsaved override is stored.
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::manualOverride);
}

TEST_F (CollectingFixture, collectCopiesSavesImportsAndReloads)
{
    const auto source = writeTone (folder.file ("src/tone.wav"));
    ASSERT_TRUE (processor.loadSampleFile (source).wasOk());
    processor.setFadeIn (20.0f, 2);
    processor.setTrimRange (100.0, 20000.0);

    juce::String path;
    const auto result = processor.collectSample (&path);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto target = collected ("tone.wav");
    EXPECT_EQ (path, target.getFullPathName());
    EXPECT_TRUE (target.hasIdenticalContentTo (source));
    // Collecting copies and never moves: other projects may still refer to the original.
    EXPECT_TRUE (source.existsAsFile());

    EXPECT_EQ (processor.takeSnapshot().samplePath, target.getFullPathName());
    // No root was overridden or saved by hand here. The source is savedMetadata because collecting
    // stores a record for the copy before loading it, and the same record brings back the fade and
    // trim below.
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::savedMetadata);
    EXPECT_TRUE (processor.takeSnapshot().rootInfo.description.startsWith ("saved metadata: "));
    EXPECT_FLOAT_EQ (processor.takeSnapshot().edits.fadeInMs, 20.0f);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInCurve, 2);
    EXPECT_DOUBLE_EQ (processor.takeSnapshot().edits.trimStart, 100.0);
    EXPECT_DOUBLE_EQ (processor.takeSnapshot().edits.trimEnd, 20000.0);

    const auto xml = readLibraryXml (processor.getLibraryStore().getLibraryFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByAttribute ("path", folder.file ("collect").getFullPathName()), nullptr)
        << "the collect folder itself is imported";
    const auto* sample = findSampleElement (*xml, target.getFullPathName());
    ASSERT_NE (sample, nullptr);
    // The category is the name of the subfolder the file lies in, below the imported collect
    // folder.
    EXPECT_EQ (sample->getStringAttribute ("category"), "Collected");
    EXPECT_DOUBLE_EQ (sample->getDoubleAttribute ("fadeInMs"), 20.0);
}

TEST_F (CollectingFixture, nameTakenByOtherContentGetsANumberedSibling)
{
    const auto source = writeTone (folder.file ("src/tone.wav"));
    ASSERT_TRUE (processor.loadSampleFile (source).wasOk());

    juce::MemoryBlock otherBytes;
    source.loadFileAsData (otherBytes);
    // XOR with a value other than zero changes the byte whatever it held, so the two files surely
    // differ, and only in their last byte. A comparison by size, or of the beginning alone, would
    // wrongly take them for the same file.
    static_cast<char*> (otherBytes.getData())[otherBytes.getSize() - 1] ^= 0x55; // same size, other sample
    collected ("tone.wav").getParentDirectory().createDirectory();
    ASSERT_TRUE (collected ("tone.wav").replaceWithData (otherBytes.getData(), otherBytes.getSize()));
    ASSERT_TRUE (writeTone (collected ("tone(2).wav"), { 220.0, 1000 }).existsAsFile()); // another size

    juce::String path;
    ASSERT_TRUE (processor.collectSample (&path).wasOk());
    // tone.wav has other content and tone(2).wav another size, so both names are taken and the
    // numbering goes on to 3.
    EXPECT_EQ (path, collected ("tone(3).wav").getFullPathName());
    EXPECT_TRUE (collected ("tone(3).wav").hasIdenticalContentTo (source));
    EXPECT_FALSE (collected ("tone.wav").hasIdenticalContentTo (source)) << "the other file is untouched";
}

TEST_F (CollectingFixture, identicalFileInCollectedIsReused)
{
    const auto source = writeTone (folder.file ("src/tone.wav"));
    collected ("tone.wav").getParentDirectory().createDirectory();
    ASSERT_TRUE (source.copyFileTo (collected ("tone.wav")));
    ASSERT_TRUE (processor.loadSampleFile (source).wasOk());

    juce::String path;
    ASSERT_TRUE (processor.collectSample (&path).wasOk());
    EXPECT_EQ (path, collected ("tone.wav").getFullPathName());
    // An identical file is no conflict, so collecting the same sample repeatedly does not pile up
    // numbered copies.
    EXPECT_FALSE (collected ("tone(2).wav").exists());
}

TEST_F (CollectingFixture, sampleAlreadyBelowTheCollectFolderIsNotCopied)
{
    // The file lies in the collect folder but outside Collected: being anywhere below the folder
    // is enough to be used in place. Its edits are still saved, under its own path.
    const auto inside = writeTone (folder.file ("collect/Mine/pad.wav"));
    ASSERT_TRUE (processor.loadSampleFile (inside).wasOk());
    processor.setFadeOut (15.0f, 3);

    juce::String path;
    ASSERT_TRUE (processor.collectSample (&path).wasOk());
    EXPECT_EQ (path, inside.getFullPathName());
    EXPECT_FALSE (collected ("pad.wav").exists());
    EXPECT_FLOAT_EQ (processor.getLibraryStore().load (inside.getFullPathName())->fadeOutMs, 15.0f);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::savedMetadata);
}

TEST_F (CollectingFixture, failureTexts)
{
    EXPECT_EQ (processor.collectSample (nullptr).getErrorMessage(), "No sample loaded.");

    const auto source = writeTone (folder.file ("src/tone.wav"));
    ASSERT_TRUE (processor.loadSampleFile (source).wasOk());
    ASSERT_TRUE (source.deleteFile());
    juce::String path ("untouched");
    EXPECT_EQ (processor.collectSample (&path).getErrorMessage(), "Source file is gone: tone.wav");
    // The caller's path is written on success only, so a failed collect leaves the earlier value.
    EXPECT_EQ (path, "untouched");

    // The source is put back so that the next failure can come only from the folder.
    writeTone (source);
    ASSERT_TRUE (folder.file ("blocked").replaceWithText ("a file, not a folder"));
    // The processor already exists, so this works only because the collect folder is looked up at
    // each collect and not kept from construction.
    const ScopedEnvironment blocked ("QUORVEL_COLLECT_DIR", folder.file ("blocked").getFullPathName());
    EXPECT_EQ (processor.collectSample (&path).getErrorMessage(),
               "Could not create " + folder.file ("blocked/Collected").getFullPathName());
    EXPECT_EQ (processor.takeSnapshot().samplePath, source.getFullPathName()) << "a failed collect changes nothing";
}

TEST_F (CollectingFixture, missingStateKeepsPathNameAndRootAndSilencesTheSample)
{
    const auto source = writeTone (folder.file ("src/tone.wav"));
    ASSERT_TRUE (processor.loadSampleFile (source).wasOk());
    processor.setFadeIn (20.0f, 1);

    processor.markSampleMissing ("/gone/kick.wav", "kick", 130);
    EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::missing);
    EXPECT_EQ (processor.takeSnapshot().samplePath, "/gone/kick.wav");
    EXPECT_EQ (processor.takeSnapshot().sampleName, "kick");
    // The root of 130 lies above the highest MIDI note and is limited to 127.
    EXPECT_EQ (processor.takeSnapshot().rootNote, 127);
    EXPECT_EQ (processor.getSampleData(), nullptr);
    EXPECT_EQ (processor.getPlaybackSample(), nullptr);
    // The edits belonged to the sample that was loaded before, so the fade of 20 ms goes back to 0
    // and the trim to -1, unset.
    EXPECT_FLOAT_EQ (processor.takeSnapshot().edits.fadeInMs, 0.0f);
    EXPECT_DOUBLE_EQ (processor.takeSnapshot().edits.trimStart, -1.0);
    EXPECT_FALSE (processor.takeSnapshot().edits.loopOn);
}

TEST_F (CollectingFixture, recoverFromFileKeepsTheSessionRoot)
{
    const auto replacement = writeTone (folder.file ("found/kick.wav"));
    SampleMetadata known;
    // The library knows this file with root 40 and the session asks for 48. The session wins for
    // the root, so that the project keeps its pitch, while the fade comes from the library.
    known.rootNote = 40;
    known.fadeOutMs = 12.0f;
    processor.getLibraryStore().save (replacement.getFullPathName(), known);

    processor.markSampleMissing ("/gone/kick.wav", "kick", 48);
    const auto result = processor.recoverMissingFromFile (replacement);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::loaded);
    EXPECT_EQ (processor.takeSnapshot().samplePath, replacement.getFullPathName());
    EXPECT_EQ (processor.takeSnapshot().rootNote, 48);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 48);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::savedMetadata);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.description, "recovered from session: C2");
    EXPECT_FLOAT_EQ (processor.takeSnapshot().edits.fadeOutMs, 12.0f) << "the library's edits for the new file stay";
}

TEST_F (CollectingFixture, failedRecoveryStaysMissing)
{
    processor.markSampleMissing ("/gone/kick.wav", "kick", 48);
    // The name is right and the content is not, so the failure comes from reading the file and not
    // from finding it. Path and root survive, which lets another file be tried.
    const auto notAudio = folder.file ("found/kick.wav");
    notAudio.getParentDirectory().createDirectory();
    notAudio.replaceWithText ("not audio");

    EXPECT_TRUE (processor.recoverMissingFromFile (notAudio).failed());
    EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::missing);
    EXPECT_EQ (processor.takeSnapshot().samplePath, "/gone/kick.wav");
    EXPECT_EQ (processor.takeSnapshot().rootNote, 48);
}

TEST_F (CollectingFixture, recoverFromFolderFindsTheNameInAnyCaseAtAnyDepth)
{
    const auto hit = writeTone (folder.file ("search/deep/er/KICK.WAV"));
    // Must not match: the whole file name is compared, not just its beginning.
    writeTone (folder.file ("search/kick.wav.bak"));
    processor.markSampleMissing ("/gone/kick.wav", "kick", 45);

    const auto result = processor.recoverMissingFromFolder (folder.file ("search"));
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (processor.takeSnapshot().samplePath, hit.getFullPathName());
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 45);
}

TEST_F (CollectingFixture, recoverFromFolderFailureTexts)
{
    folder.file ("empty").createDirectory();
    processor.markSampleMissing ("/gone/kick.wav", "kick", 45);
    // The name searched for is the file name of the missing path, extension included, not the
    // sample name "kick"; the folder too is given by name only.
    EXPECT_EQ (processor.recoverMissingFromFolder (folder.file ("empty")).getErrorMessage(),
               "'kick.wav' not found under empty");

    processor.markSampleMissing ({}, {}, 45);
    EXPECT_EQ (processor.recoverMissingFromFolder (folder.file ("empty")).getErrorMessage(),
               "No missing sample to locate.");

    processor.markSampleMissing ("kick.wav", "kick", 45);
    EXPECT_EQ (processor.recoverMissingFromFolder (folder.file ("empty")).getErrorMessage(), "No missing sample to locate.")
        << "a path that is not absolute names nothing";
}

TEST_F (CollectingFixture, relocateViaLibraryTakesTheFirstExistingMatch)
{
    const auto gone = writeTone (folder.file ("old/kick.wav"));
    const auto present = writeTone (folder.file ("new/Kick.wav"));
    ASSERT_TRUE (processor.getLibraryStore().importFolder (folder.file ("old"), wavWildcard).wasOk());
    ASSERT_TRUE (processor.getLibraryStore().importFolder (folder.file ("new"), wavWildcard).wasOk());
    // Deleted after the import, so the library still lists it. The search has to check that a
    // match exists on disk before taking it, here passing on to new/Kick.wav.
    gone.deleteFile();

    processor.markSampleMissing ("/gone/kick.wav", "kick", 52);
    EXPECT_TRUE (processor.relocateMissingViaLibrary());
    EXPECT_EQ (processor.takeSnapshot().samplePath, present.getFullPathName());
    EXPECT_EQ (processor.takeSnapshot().rootNote, 52);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.description, "recovered from session: E2");
}

/** The searches for a missing sample meet files of its name that are no regular files: they pass
    over them, at once, to the real one, or find nothing. */
TEST_F (CollectingFixture, recoverySearchesPassOverFifosAndDevicesOfTheName)
{
    const auto fifo = folder.file ("search/a/kick.wav");
    ASSERT_TRUE (makeFifo (fifo));
    // Reading /dev/zero never comes to an end, and opening a FIFO to read waits for a writer, so a
    // search that opened either would hang.
    ASSERT_TRUE (makeLink (folder.file ("search/b/KICK.wav"), "/dev/zero"));
    const auto hit = writeTone (folder.file ("search/c/Kick.WAV"));
    processor.markSampleMissing ("/gone/kick.wav", "kick", 45);

    // Starts as a failure so that a search that never ran cannot pass for a successful one.
    juce::Result result = juce::Result::fail ("not run");
    ASSERT_TRUE (returnsInTime ([&] { result = processor.recoverMissingFromFolder (folder.file ("search")); }, { fifo }));
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (processor.takeSnapshot().samplePath, hit.getFullPathName());

    // The recovery above left the sample loaded, so it is marked missing again. With the real file
    // deleted, only the FIFO and the device bear the name.
    processor.markSampleMissing ("/gone/kick.wav", "kick", 45);
    hit.deleteFile();
    ASSERT_TRUE (returnsInTime ([&] { result = processor.recoverMissingFromFolder (folder.file ("search")); }, { fifo }));
    EXPECT_EQ (result.getErrorMessage(), "'kick.wav' not found under search");

    // A library entry whose file became a FIFO is no match.
    const auto listed = writeTone (folder.file ("listed/snare.wav"));
    ASSERT_TRUE (processor.getLibraryStore().importFolder (folder.file ("listed"), wavWildcard).wasOk());
    ASSERT_TRUE (makeFifo (listed));
    processor.markSampleMissing ("/gone/snare.wav", "snare", 45);
    // Starts as true, so the false expected below can only come from the call.
    bool relocated = true;
    ASSERT_TRUE (returnsInTime ([&] { relocated = processor.relocateMissingViaLibrary(); }, { listed }));
    EXPECT_FALSE (relocated);
    EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::missing);
}

TEST_F (CollectingFixture, relocateViaLibraryWithoutMatchChangesNothing)
{
    processor.markSampleMissing ("/gone/kick.wav", "kick", 52);
    EXPECT_FALSE (processor.relocateMissingViaLibrary());
    EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::missing);
    EXPECT_EQ (processor.takeSnapshot().samplePath, "/gone/kick.wav");
}

TEST_F (CollectingFixture, favouringANeverSavedSampleKeepsTheRootALoadWouldFind)
{
    // The tone is 1000 Hz, near note 83, while the name says A2, which is 48 + 9 = 57. Getting 57
    // shows that the name goes before the detected pitch.
    const auto named = writeTone (folder.file ("kit/Pad A2.wav"), { 1000.0 });
    const auto pitched = writeTone (folder.file ("kit/tone.wav"), { 220.0, 44100 });
    ASSERT_TRUE (processor.getLibraryStore().importFolder (folder.file ("kit"), wavWildcard).wasOk());

    // Favouring writes to a record that was imported but never saved. If it stored a default root,
    // later loads would take that for a saved one and no longer look at name or pitch.
    processor.getLibraryStore().setFavourite (named.getFullPathName(), true);
    processor.getLibraryStore().setFavourite (pitched.getFullPathName(), true);
    EXPECT_EQ (processor.getLibraryStore().load (named.getFullPathName())->rootNote, 57) << "A2 from the name";
    EXPECT_EQ (processor.getLibraryStore().load (pitched.getFullPathName())->rootNote, 57) << "220 Hz is A2";

    ASSERT_TRUE (processor.loadSampleFile (pitched).wasOk());
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 57);
}
} // namespace qv::test
