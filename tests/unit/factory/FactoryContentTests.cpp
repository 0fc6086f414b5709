/*
 * Checks how qv::installFactoryContent fills a content folder, called directly or through the
 * construction of a QuorvelProcessor with QUORVEL_CONTENT_DIR pointing at a temporary folder. The
 * marker file is the state that links one install to the next: while it exists as a regular file
 * the factory files are left as they are, otherwise the whole set is generated and the marker is
 * put in place only if every file could be written. Tests that must tell a rewritten file from an
 * untouched one first set its time back to longAgo. The last two tests race eight installers,
 * combining holdsCompleteSet for what each one sees on return with MarkerPlacements for how many
 * generated the set.
 */
#include "FactoryExpectations.h"
#include "HostileFiles.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "library/FactoryContent.h"
#include "library/FactorySamples.h"
#include "platform/FileReading.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace qv::test::factory;

// The month counts from 0, so this is noon on 1 January 2001, in UTC because of the final false. A
// whole second survives file systems that store coarse times, which lets tests compare for
// equality.
const juce::Time longAgo (2001, 0, 1, 12, 0, 0, 0, false);

/** The sixteen factory files and the marker of a content folder. */
juce::Array<juce::File> factoryFiles (const juce::File& content)
{
    // The list holds the samples and presets only; a test that also needs the marker adds it, as
    // aSecondConstructionRewritesNothing does.
    juce::Array<juce::File> files;
    for (const auto& sample : expectedSamples)
        files.add (content.getChildFile ("Factory Samples").getChildFile (sample.fileName));
    for (const auto& preset : expectedPresets)
        files.add (content.getChildFile ("Factory Presets").getChildFile (juce::String (preset.name) + ".quorvel"));
    return files;
}

// A failed ASSERT leaves just this helper, not the calling test, which goes on with the failure
// recorded and the remaining files not backdated.
void backdate (const juce::Array<juce::File>& files)
{
    for (const auto& file : files)
        ASSERT_TRUE (file.setLastModificationTime (longAgo)) << file.getFullPathName();
}

/** Asserts one complete, uncorrupted set of factory content and nothing else in its folders. */
void expectCompleteContent (const juce::File& content)
{
    const auto samples = content.getChildFile ("Factory Samples");
    const auto presets = content.getChildFile ("Factory Presets");

    // Whole folder listings are compared, so a leftover temporary file fails the check just as a
    // missing file does.
    EXPECT_EQ (entryNames (samples), expectedSampleNames());
    EXPECT_EQ (entryNames (presets), expectedPresetFileNames());
    for (const auto& sample : expectedSamples)
        EXPECT_TRUE (
            samples.getChildFile (sample.fileName).hasIdenticalContentTo (renderedSamples().getChildFile (sample.fileName)))
            << sample.fileName;
    for (const auto& preset : expectedPresets)
        checkPresetFile (presets.getChildFile (juce::String (preset.name) + ".quorvel"), preset, samples,
                         defaultParameters());

    juce::MemoryBlock marker;
    ASSERT_TRUE (content.getChildFile (markerName).loadFileAsData (marker));
    EXPECT_EQ (marker.toString(), markerText);
    // The size is checked besides the text, because bytes after a terminating null would be lost
    // in the conversion to a string.
    EXPECT_EQ (marker.getSize(), std::strlen (markerText));
}

/** True when the folder holds the whole set at full length and the marker: what an installer that
    returns must leave, whether it generated the set or waited for another one to finish it. */
bool holdsCompleteSet (const juce::File& content)
{
    // This function reports by its return value and uses no test assertions, so that a forked
    // child can turn the answer into its exit status.
    if (! content.getChildFile (markerName).existsAsFile())
        return false;
    // A sample must measure 104 bytes plus three for each frame: 1000 frames make 3104 bytes. A
    // file still being written is shorter, and a missing one has size 0, so both fail.
    for (const auto& sample : expectedSamples)
        if (content.getChildFile ("Factory Samples").getChildFile (sample.fileName).getSize()
            != 104 + 3 * (juce::int64) sample.frames)
            return false;
    // No length is known in advance for presets, so here they only have to be non-empty;
    // expectCompleteContent looks inside them.
    for (const auto& preset : expectedPresets)
        if (content.getChildFile ("Factory Presets").getChildFile (juce::String (preset.name) + ".quorvel").getSize() <= 0)
            return false;
    return true;
}

/** Counts how often the marker is put in place in a content folder (created or moved there), that
    is how many installers generated the set, from this process and any other. */
class MarkerPlacements
{
public:
    // The folder must already exist and the watch must be in place before any installer starts,
    // since earlier events are not reported. Non-blocking mode lets count() stop once the queue is
    // empty instead of waiting for more.
    explicit MarkerPlacements (const juce::File& content) : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE (fd, 0);
        // Both events are needed: a file written directly under its name raises IN_CREATE, one
        // renamed into place raises IN_MOVED_TO. Changes inside the subfolders are not reported by
        // this watch.
        EXPECT_GE (::inotify_add_watch (fd, content.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO), 0);
    }

    ~MarkerPlacements() { ::close (fd); }

    // The object owns the descriptor, and a copy would close it a second time.
    MarkerPlacements (const MarkerPlacements&) = delete;
    MarkerPlacements& operator= (const MarkerPlacements&) = delete;

    // Reads everything queued so far and returns the running total. Call it after the installers
    // have finished, or a later placement is missed.
    int count()
    {
        // Events are read in place through a cast pointer, so the buffer needs the alignment of
        // inotify_event.
        alignas (inotify_event) char events[65536];
        for (;;)
        {
            const auto length = ::read (fd, events, sizeof (events));
            // With the queue drained, the non-blocking read returns -1, which is the normal way
            // out of the loop.
            if (length <= 0)
                return placed;
            for (const char* p = events; p < events + length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                // len is 0 for an event without a name. Otherwise the name is null-terminated, so
                // strcmp can be used on it.
                if (event->len > 0 && std::strcmp (event->name, markerName) == 0)
                    ++placed;
                // len includes the padding after the name. With a 16-byte header and a len of 32,
                // the next event starts 48 bytes further on.
                p += sizeof (inotify_event) + event->len;
            }
        }
    }

private:
    int fd;
    int placed = 0;
};

TEST (FactoryContent, firstRunOnAMissingFolderLaysOutEverythingAndTheMarker)
{
    const qv::test::TempFolder root;
    // Neither nested nor content exists yet, so the installer has to create the parent folder as
    // well.
    const auto content = root.file ("nested/content");

    qv::installFactoryContent (content, defaultParameters());

    EXPECT_EQ (entryNames (content),
               (juce::StringArray { "Factory Presets", "Factory Samples", "User Presets", markerName }));
    EXPECT_TRUE (content.getChildFile ("User Presets").isDirectory());
    EXPECT_TRUE (entryNames (content.getChildFile ("User Presets")).isEmpty());
    expectCompleteContent (content);
}

TEST (FactoryContent, markerBytesEndInOneCrLf)
{
    const qv::test::TempFolder content;
    qv::installFactoryContent (content.get(), defaultParameters());

    juce::MemoryBlock marker;
    ASSERT_TRUE (content.file (markerName).loadFileAsData (marker));
    // Built from pointer and size, so every byte of the file takes part in the comparison,
    // including any after the line end.
    const std::string bytes ((const char*) marker.getData(), marker.getSize());
    EXPECT_EQ (bytes, std::string ("Quorvel factory content v1\x0D\x0A"));
}

TEST (FactoryContent, constructingTheProcessorInstallsIntoTheContentFolder)
{
    const qv::test::TempFolder root;
    const auto content = root.file ("content");
    // Must be set before the processor is constructed, because construction is what triggers the
    // install.
    const qv::test::ScopedEnvironment environment ("QUORVEL_CONTENT_DIR", content.getFullPathName());

    {
        qv::QuorvelProcessor processor;
    }

    EXPECT_TRUE (content.getChildFile ("User Presets").isDirectory());
    expectCompleteContent (content);
}

TEST (FactoryContent, aSecondConstructionRewritesNothing)
{
    const qv::test::TempFolder content;
    const qv::test::ScopedEnvironment environment ("QUORVEL_CONTENT_DIR", content.get().getFullPathName());
    {
        qv::QuorvelProcessor processor;
    }

    auto files = factoryFiles (content.get());
    // The marker is backdated too, so writing it again with the same bytes would be noticed.
    files.add (content.file (markerName));
    backdate (files);
    const auto layoutBefore = entryNames (content.get());

    {
        qv::QuorvelProcessor processor;
    }

    // Identical bytes written again would pass a content check; only the unchanged time shows that
    // nothing was written.
    for (const auto& file : files)
        EXPECT_EQ (file.getLastModificationTime(), longAgo) << file.getFullPathName();
    EXPECT_EQ (entryNames (content.get()), layoutBefore);
    expectCompleteContent (content.get());
}

TEST (FactoryContent, changedOrDeletedFactoryFilesStayAsTheUserLeftThemWhileTheMarkerExists)
{
    const qv::test::TempFolder content;
    qv::installFactoryContent (content.get(), defaultParameters());
    const auto preset = content.file ("Factory Presets/Chip Pluck.quorvel");
    // One file is edited and another deleted, with the marker left alone: its presence alone
    // decides, and the state of the set is not examined.
    ASSERT_TRUE (preset.replaceWithText ("edited"));
    ASSERT_TRUE (content.file ("Factory Samples/QV Vox C3.wav").deleteFile());

    qv::installFactoryContent (content.get(), defaultParameters());

    EXPECT_EQ (preset.loadFileAsString(), "edited");
    EXPECT_FALSE (content.file ("Factory Samples/QV Vox C3.wav").exists());
}

TEST (FactoryContent, aDeletedMarkerRegeneratesEverythingAndLeavesUserPresetsByteIdentical)
{
    const qv::test::TempFolder content;
    const qv::test::ScopedEnvironment environment ("QUORVEL_CONTENT_DIR", content.get().getFullPathName());
    {
        qv::QuorvelProcessor processor;
    }

    const auto userPreset = content.file ("User Presets/My Sound.quorvel");
    const juce::String userBytes ("<?xml version=\"1.0\"?>\r\n<Quorvel presetName=\"My Sound\"/>\r\n");
    // The null line-ending argument makes JUCE write the text as it is, so the file keeps exactly
    // the bytes of userBytes.
    ASSERT_TRUE (userPreset.replaceWithText (userBytes, false, false, nullptr));
    const auto factory = factoryFiles (content.get());
    backdate (factory);
    backdate ({ userPreset });
    // The damage comes after the backdating and so gives this file a fresh time. For this one, the
    // proof of regeneration is the content check below, not the time.
    ASSERT_TRUE (content.file ("Factory Presets/Arcade Organ.quorvel").replaceWithText ("damaged"));
    ASSERT_TRUE (content.file ("Factory Samples/QV Bell C4.wav").deleteFile());
    ASSERT_TRUE (content.file (markerName).deleteFile());

    {
        qv::QuorvelProcessor processor;
    }

    // The deleted bell sample is covered as well: JUCE reports time zero for a missing file, which
    // is earlier than longAgo.
    for (const auto& file : factory)
        EXPECT_GT (file.getLastModificationTime(), longAgo) << file.getFullPathName();
    expectCompleteContent (content.get());
    EXPECT_EQ (userPreset.loadFileAsString(), userBytes);
    // Equal text alone would not reveal that the user's file had been rewritten with the same
    // content; the old time does.
    EXPECT_EQ (userPreset.getLastModificationTime(), longAgo);
    EXPECT_EQ (entryNames (content.file ("User Presets")), juce::StringArray { "My Sound.quorvel" });
}

TEST (FactoryContent, aDeletedUserPresetFolderIsRecreatedWhileTheMarkerExists)
{
    const qv::test::TempFolder content;
    qv::installFactoryContent (content.get(), defaultParameters());
    ASSERT_TRUE (content.file ("User Presets").deleteRecursively());

    // The marker from the first install is still there, so the user folder has to be created
    // independently of the decision to generate factory content.
    qv::installFactoryContent (content.get(), defaultParameters());

    EXPECT_TRUE (content.file ("User Presets").isDirectory());
}

/** Only a regular file is the marker: a FIFO of its name is replaced by the real marker once
    the content is generated, without ever being opened. */
TEST (FactoryContent, aFifoAtTheMarkerPathCountsAsAbsent)
{
    const qv::test::TempFolder content;
    const auto marker = content.file (markerName);
    ASSERT_TRUE (qv::test::makeFifo (marker));

    // Opening a FIFO to read blocks until something opens it to write, so an installer that opened
    // the marker path could hang; the time limit turns that into a failure.
    ASSERT_TRUE (
        qv::test::returnsInTime ([&] { qv::installFactoryContent (content.get(), defaultParameters()); }, { marker }));

    EXPECT_EQ (entryNames (content.file ("Factory Samples")), expectedSampleNames());
    EXPECT_EQ (entryNames (content.file ("Factory Presets")), expectedPresetFileNames());
    // Has to come before the marker is read, and as an ASSERT: if the FIFO were still there,
    // loading it could block the test itself.
    ASSERT_TRUE (qv::platform::isRegularFile (marker));
    EXPECT_EQ (marker.loadFileAsString(), "Quorvel factory content v1\r\n");
}

TEST (FactoryContent, aMarkerPathThatIsAFolderCountsAsAbsentAndIsLeftAlone)
{
    const qv::test::TempFolder content;
    const auto markerFolder = content.file (markerName);
    ASSERT_TRUE (markerFolder.createDirectory().wasOk());
    // The file inside makes the folder non-empty, so renaming something over it or removing it
    // non-recursively fails. Its survival shows that the installer did not clear the path by
    // force.
    ASSERT_TRUE (markerFolder.getChildFile ("keep.txt").replaceWithText ("mine"));

    qv::installFactoryContent (content.get(), defaultParameters());

    EXPECT_TRUE (markerFolder.isDirectory());
    EXPECT_EQ (markerFolder.getChildFile ("keep.txt").loadFileAsString(), "mine");
    EXPECT_EQ (entryNames (content.file ("Factory Samples")), expectedSampleNames());
    EXPECT_EQ (entryNames (content.file ("Factory Presets")), expectedPresetFileNames());

    // Still no marker file, so the next start generates again.
    const auto files = factoryFiles (content.get());
    // The second install writes the same bytes as the first, so only times newer than longAgo can
    // show that it generated the set again.
    backdate (files);
    qv::installFactoryContent (content.get(), defaultParameters());
    for (const auto& file : files)
        EXPECT_GT (file.getLastModificationTime(), longAgo) << file.getFullPathName();
}

/** One factory file that cannot be written, and the folder of the other kind, which is written in full. */
struct BlockedFileCase
{
    // Becomes part of the test name through the generator below, so it may hold only letters,
    // digits and underscores.
    const char* label;
    const char* blockedFile;
    const char* completeFolder;
    // A function rather than a list, so the names are worked out when the test runs and not while
    // the cases are being registered.
    juce::StringArray (*completeFolderNames)();
};

class FactoryContentBlocked : public ::testing::TestWithParam<BlockedFileCase>
{};

TEST_P (FactoryContentBlocked, noMarkerWhileAFileCouldNotBeWrittenAndTheNextStartCompletesTheSet)
{
    const auto& param = GetParam();
    const qv::test::TempFolder content;
    const auto blocker = content.file (param.blockedFile);
    // Creating a file below blockedFile turns that path into a non-empty folder, so no factory
    // file can be written or moved there.
    ASSERT_TRUE (blocker.getChildFile ("inside").create().wasOk());

    qv::installFactoryContent (content.get(), defaultParameters());

    EXPECT_FALSE (content.file (markerName).exists());
    // One blocked file must not stop the other kind from being laid out in full.
    EXPECT_EQ (entryNames (content.file (param.completeFolder)), param.completeFolderNames());

    ASSERT_TRUE (blocker.deleteRecursively());
    // Since no marker was left behind, this install generates again and can now fill the gap.
    qv::installFactoryContent (content.get(), defaultParameters());

    expectCompleteContent (content.get());
}

INSTANTIATE_TEST_SUITE_P (Files, FactoryContentBlocked,
                          ::testing::Values (BlockedFileCase { "sample", "Factory Samples/QV Kick SP.wav",
                                                               "Factory Presets", expectedPresetFileNames },
                                             BlockedFileCase { "preset", "Factory Presets/Fairlight Vox.quorvel",
                                                               "Factory Samples", expectedSampleNames }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.label); });

TEST (FactoryContent, ofEightProcessesInstallingAtOnceOneGeneratesAndTheOthersFindTheSetComplete)
{
    const qv::test::TempFolder root;
    const auto content = root.file ("content");
    ASSERT_TRUE (content.createDirectory().wasOk());
    const auto defaults = defaultParameters();
    renderedSamples();
    // Set up before the first fork so that no placement is missed. The children inherit the
    // descriptor but never read from it, so all events remain for the parent.
    MarkerPlacements placements (content);

    // Nothing is ever written to this pipe. A read on it returns only when every copy of the write
    // end is closed, which releases all the children together.
    int startGate[2];
    ASSERT_EQ (::pipe (startGate), 0);

    std::vector<pid_t> children;
    for (int k = 0; k < 8; ++k)
    {
        const pid_t pid = ::fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            // Child: wait until the parent opens the gate, install, report whether the set was
            // complete when the installer returned, and leave without running the parent's exit
            // handlers.
            ::close (startGate[1]);
            char unused;
            // Blocks until the parent closes its write end. This works only because each child has
            // closed its own inherited copy first; one copy left open would keep the whole group
            // waiting.
            const auto ignored = ::read (startGate[0], &unused, 1);
            juce::ignoreUnused (ignored);
            // The state is examined right after the return, while other installers may still be
            // running: one that gave up instead of waiting would find the set incomplete and exit
            // with 3.
            qv::installFactoryContent (content, defaults);
            ::_exit (holdsCompleteSet (content) ? 0 : 3);
        }
        children.push_back (pid);
    }

    ::close (startGate[0]);
    ::close (startGate[1]); // every child's read returns now

    std::vector<int> statuses;
    for (const auto pid : children)
    {
        // Stays -1 if waitpid fails. WIFEXITED is false for that value, so a child that could not
        // be waited for counts as a failure.
        int status = -1;
        ::waitpid (pid, &status, 0);
        statuses.push_back (status);
    }

    for (const auto status : statuses)
    {
        // Tells a crash from a reported result: the exit status has a meaning only for a child
        // that ended normally.
        EXPECT_TRUE (WIFEXITED (status));
        EXPECT_EQ (WEXITSTATUS (status), 0) << "an installer returned before the set was complete";
    }
    // Read after all children have ended, so every placement is already queued. A count of 2 would
    // mean that a second installer generated the set instead of finding it finished.
    EXPECT_EQ (placements.count(), 1) << "installers that generated the set";
    EXPECT_EQ (entryNames (content),
               (juce::StringArray { "Factory Presets", "Factory Samples", "User Presets", markerName }));
    expectCompleteContent (content);
}

TEST (FactoryContent, ofEightThreadsOfOneProcessInstallingAtOnceOneGeneratesAndTheOthersFindTheSetComplete)
{
    const qv::test::TempFolder root;
    const auto content = root.file ("content");
    ASSERT_TRUE (content.createDirectory().wasOk());
    const auto defaults = defaultParameters();
    renderedSamples();
    MarkerPlacements placements (content);

    // Copies of a juce::ValueTree share their data, so each thread gets a deep copy of its own,
    // made before the threads start.
    std::vector<juce::ValueTree> copies;
    for (int k = 0; k < 8; ++k)
        copies.push_back (defaults.createCopy());

    // Holds the threads back until all eight exist, so that their installs overlap instead of
    // running one after another.
    std::atomic<bool> go { false };
    // char rather than bool: vector<bool> packs its elements into shared words, and threads
    // writing neighbouring ones would race. Separate chars can be written at the same time.
    std::vector<char> completeOnReturn (copies.size(), 0);
    std::vector<std::thread> threads;
    // k is captured by value because the loop goes on changing it while the threads run. The
    // captured references stay valid, as every thread is joined before the test ends.
    for (size_t k = 0; k < copies.size(); ++k)
        threads.emplace_back ([&go, &content, &copies, &completeOnReturn, k] {
            while (! go.load())
                std::this_thread::yield();
            qv::installFactoryContent (content, copies[k]);
            // Checked by the thread itself at the moment its installer returns. After the joins,
            // the set would be complete even if one had returned too early.
            completeOnReturn[k] = holdsCompleteSet (content) ? 1 : 0;
        });
    go = true;
    // Joining also makes each thread's write to completeOnReturn visible here, so the vector needs
    // no lock.
    for (auto& thread : threads)
        thread.join();

    for (const auto complete : completeOnReturn)
        EXPECT_TRUE (complete) << "an installer returned before the set was complete";
    EXPECT_EQ (placements.count(), 1) << "installers that generated the set";
    expectCompleteContent (content);
}
} // namespace
