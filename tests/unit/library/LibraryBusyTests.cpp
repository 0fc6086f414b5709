// A library file that another process keeps locked for longer than a change waits: the change is
// reported as failed, kept, and written with the next change or when its store goes away; reads
// and the message thread do not wait meanwhile.
#include "LibraryTestHelpers.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace qv::test
{
namespace
{
SampleMetadata recordWithRoot (int rootNote)
{
    SampleMetadata record;
    record.rootNote = rootNote;
    return record;
}

std::optional<int> rootInFile (const juce::File& libraryFile, const juce::String& path)
{
    const auto record = FileBackedLibraryStore (libraryFile).load (path);
    return record.has_value() ? std::optional<int> (record->rootNote) : std::nullopt;
}

/** A host's project state that brings one new sample record. */
juce::MemoryBlock stateWithRecord (QuorvelProcessor& processor, const juce::String& path, int rootNote)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto state = juce::ValueTree::readFromData (block.getData(), block.getSize());
    auto metadata = state.getChildWithName (MetadataIds::sampleMetadataStore);
    juce::ValueTree sample (MetadataIds::sample);
    sample.setProperty (MetadataIds::path, path, nullptr);
    sample.setProperty (MetadataIds::rootNote, rootNote, nullptr);
    metadata.appendChild (sample, nullptr);

    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}
} // namespace

TEST (LibraryBusy, aSaveThatCannotHaveTheFileIsReportedFailedAndWrittenWithTheNextSave)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore store (libraryFile);
    ASSERT_TRUE (store.save ("/q/known.wav", recordWithRoot (40)).wasOk());

    LockHolder holder (3000);
    ASSERT_TRUE (holder.waitUntilHeld());
    const auto busy = store.save ("/q/a.wav", recordWithRoot (41));
    EXPECT_TRUE (busy.failed());
    EXPECT_EQ (busy.getErrorMessage(), FileBackedLibraryStore::busyMessage());
    EXPECT_EQ (store.getLastWriteResult().getErrorMessage(), FileBackedLibraryStore::busyMessage());
    ASSERT_TRUE (store.load ("/q/a.wav").has_value()) << "the change is kept";
    EXPECT_FALSE (rootInFile (libraryFile, "/q/a.wav").has_value()) << "and not written";

    ASSERT_TRUE (holder.waitUntilReleased());
    EXPECT_TRUE (store.save ("/q/b.wav", recordWithRoot (42)).wasOk());
    EXPECT_EQ (rootInFile (libraryFile, "/q/a.wav"), 41);
    EXPECT_EQ (rootInFile (libraryFile, "/q/b.wav"), 42);
    EXPECT_EQ (rootInFile (libraryFile, "/q/known.wav"), 40);
    EXPECT_TRUE (holder.finish());
}

TEST (LibraryBusy, changesKeptUnwrittenAreWrittenWhenTheStoreGoesAway)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    LockHolder holder (1500);
    ASSERT_TRUE (holder.waitUntilHeld());
    {
        FileBackedLibraryStore store (libraryFile);
        EXPECT_TRUE (store.save ("/q/a.wav", recordWithRoot (41)).failed());

        juce::ValueTree state (MetadataIds::sampleMetadataStore);
        state.appendChild (
            juce::ValueTree (MetadataIds::sample, { { MetadataIds::path, "/q/r.wav" }, { MetadataIds::rootNote, 43 } }),
            nullptr);
        store.restoreFromValueTree (state);
        EXPECT_TRUE (store.getLastWriteResult().failed());
        EXPECT_FALSE (libraryFile.exists());
    }

    EXPECT_TRUE (holder.isReleased());
    EXPECT_EQ (rootInFile (libraryFile, "/q/a.wav"), 41);
    EXPECT_EQ (rootInFile (libraryFile, "/q/r.wav"), 43);
    EXPECT_EQ (countTemporaryFiles (libraryFile), 0);
    EXPECT_TRUE (holder.finish());
}

TEST (LibraryBusy, readsGoOnWhileAChangeWaitsForTheFile)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore store (libraryFile);
    ASSERT_TRUE (store.save ("/q/known.wav", recordWithRoot (40)).wasOk());

    LockHolder holder (2500);
    ASSERT_TRUE (holder.waitUntilHeld());
    std::thread changing ([&] { store.save ("/q/a.wav", recordWithRoot (41)); });
    juce::Thread::sleep (200);

    // The change's outcome is known only once its wait is over.
    const auto known = store.load ("/q/known.wav");
    const auto samples = store.getNumSamples();
    const bool changeStillWaiting = store.getLastWriteResult().wasOk();
    changing.join();

    ASSERT_TRUE (known.has_value());
    EXPECT_EQ (samples, 1);
    EXPECT_TRUE (changeStillWaiting) << "the read waited for the change";
    EXPECT_TRUE (holder.finish());
}

// The message thread draws the editor: it gives up on a busy file long before another thread would.
TEST (LibraryBusy, theMessageThreadGivesUpOnABusyFileWhileOtherThreadsStillWait)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore store (libraryFile);

    LockHolder holder (1500);
    ASSERT_TRUE (holder.waitUntilHeld());
    const auto onMessageThread = store.save ("/q/a.wav", recordWithRoot (41));
    const bool returnedWhileHeld = ! holder.isReleased();

    auto onAnotherThread = juce::Result::ok();
    std::thread other ([&] { onAnotherThread = store.save ("/q/b.wav", recordWithRoot (42)); });
    other.join();

    EXPECT_TRUE (onMessageThread.failed());
    EXPECT_TRUE (returnedWhileHeld);
    EXPECT_TRUE (onAnotherThread.wasOk()) << "a host thread waits the whole wait";
    EXPECT_EQ (rootInFile (libraryFile, "/q/a.wav"), 41);
    EXPECT_TRUE (holder.finish());
}

// The host restores a project on its own thread; while the library's part of it waits for the file,
// the message thread's timers and editor, which take the processor's state lock, carry on.
TEST (LibraryBusy, aStateRestoreWaitingForTheFileDoesNotHoldUpTheMessageThread)
{
    const auto libraryFile = FileBackedLibraryStore::getDefaultLibraryFile();
    auto processor = std::make_unique<QuorvelProcessor>();
    const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv restored.wav").getFullPathName();
    const auto state = stateWithRecord (*processor, path, 45);

    LockHolder holder (2500);
    ASSERT_TRUE (holder.waitUntilHeld());
    std::thread host ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
    juce::Thread::sleep (200);

    // The restore's outcome is known only once its wait for the file is over.
    const auto snapshot = processor->takeSnapshot();
    const bool hostStillWaiting = processor->getLibraryStore().getLastWriteResult().wasOk();
    host.join();

    EXPECT_EQ (snapshot.sampleState, SampleState::none);
    EXPECT_TRUE (hostStillWaiting) << "the message thread waited for the library";
    ASSERT_TRUE (holder.waitUntilReleased());
    processor.reset();
    EXPECT_EQ (rootInFile (libraryFile, path), 45) << "the restored record is kept and written";
    EXPECT_TRUE (holder.finish());
}
} // namespace qv::test
