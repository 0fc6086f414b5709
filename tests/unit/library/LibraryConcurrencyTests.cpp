// Many writers on one library file, in one process and in several processes.
#include "LibraryTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#if JUCE_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qv::test
{
namespace
{
constexpr int savesPerWriter = 200;

// Every record of a writer, checked by its root note (36 + i % 48, as the writers store it).
void expectAllRecords (const juce::File& libraryFile, const juce::File& sampleFolder, int count = savesPerWriter)
{
    FileBackedLibraryStore reader (libraryFile);
    for (int i = 0; i < count; ++i)
    {
        const auto path = sampleFolder.getChildFile ("s" + juce::String (i) + ".wav").getFullPathName();
        const auto record = reader.load (path);
        ASSERT_TRUE (record.has_value()) << path;
        EXPECT_EQ (record->rootNote, 36 + i % 48) << path;
    }
}

/** Starts the helper process saving count records for the samples of one folder. */
bool startWriter (juce::ChildProcess& process, const juce::File& libraryFile, const juce::File& sampleFolder, int count)
{
    return process.start (juce::StringArray { juce::String (QV_LIBRARY_WRITER), libraryFile.getFullPathName(),
                                              sampleFolder.getFullPathName(), juce::String (count) },
                          0);
}

/** A tree of folders full of files that are no audio: a rescan walks all of them and adds none. */
void makeLargeTree (const juce::File& root, int folders, int filesPerFolder)
{
    for (int f = 0; f < folders; ++f)
    {
        const auto folder = root.getChildFile ("folder " + juce::String (f)).getChildFile ("inner");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        for (int i = 0; i < filesPerFolder; ++i)
            ASSERT_TRUE (folder.getChildFile ("note " + juce::String (i) + ".txt").create().wasOk());
    }
}

void saveRecords (FileBackedLibraryStore& store, const juce::File& sampleFolder, std::atomic<int>& failures,
                  int count = savesPerWriter)
{
    for (int i = 0; i < count; ++i)
    {
        SampleMetadata record;
        record.rootNote = 36 + i % 48;
        store.save (sampleFolder.getChildFile ("s" + juce::String (i) + ".wav").getFullPathName(), record);
        if (store.getLastWriteResult().failed())
            ++failures;
    }
}
} // namespace

TEST (LibraryConcurrency, twoStoresInOneProcessLoseNothing)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore first (libraryFile);
    FileBackedLibraryStore second (libraryFile);
    std::atomic<int> failures { 0 };

    std::thread a ([&] { saveRecords (first, folder.file ("a"), failures); });
    std::thread b ([&] { saveRecords (second, folder.file ("b"), failures); });
    a.join();
    b.join();

    EXPECT_EQ (failures.load(), 0);
    ASSERT_NE (readLibraryXml (libraryFile), nullptr);
    EXPECT_EQ (FileBackedLibraryStore (libraryFile).getNumSamples(), 2 * savesPerWriter);
    expectAllRecords (libraryFile, folder.file ("a"));
    expectAllRecords (libraryFile, folder.file ("b"));
    EXPECT_EQ (countTemporaryFiles (libraryFile), 0);
}

TEST (LibraryConcurrency, twoProcessesLoseNothing)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    const juce::File writer { juce::String (QV_LIBRARY_WRITER) };
    ASSERT_TRUE (writer.existsAsFile());

    const auto start = [&] (juce::ChildProcess& process, const juce::String& name) {
        return process.start (juce::StringArray { writer.getFullPathName(), libraryFile.getFullPathName(),
                                                  folder.file (name).getFullPathName(), juce::String (savesPerWriter) },
                              0);
    };
    juce::ChildProcess processA, processB;
    ASSERT_TRUE (start (processA, "a"));
    ASSERT_TRUE (start (processB, "b"));

    const auto finishedA = processA.waitForProcessToFinish (300000);
    const auto finishedB = processB.waitForProcessToFinish (300000);
    ASSERT_TRUE (finishedA && finishedB);
    EXPECT_EQ (processA.getExitCode(), 0u);
    EXPECT_EQ (processB.getExitCode(), 0u);

    const auto xml = readLibraryXml (libraryFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 2 * savesPerWriter);
    expectAllRecords (libraryFile, folder.file ("a"));
    expectAllRecords (libraryFile, folder.file ("b"));
    EXPECT_EQ (countTemporaryFiles (libraryFile), 0);
}

// The named lock is polled, not queued: a process whose changes took it again at once would leave
// the others only the moments in between. A process that looks for it less often than a store does
// must still have it within the wait after which a store gives up and writes without it, whether
// one store or several of the other process save back to back. Only rounds that measure this count
// as missed: this process really looked every few milliseconds (on a busy machine its sleeps may
// overrun), the writer really handed over (it wrote records all through the round, rather than
// stalling with the lock held) and no third process took the lock (the name is machine-wide, so
// the library tests running beside this one, or another run of the suite, share it).
class NamedLockHandOver : public ::testing::TestWithParam<int>
{};

/** Whether a process other than this one's children holds the library's named lock. JUCE keeps it
    as an fcntl lock on a file of that name in /var/tmp (or /tmp); elsewhere no holder is known. */
bool aStrangerHoldsTheNamedLock()
{
#if JUCE_LINUX
    const juce::File varTmp ("/var/tmp");
    const auto lockFile = (varTmp.isDirectory() ? varTmp : juce::File ("/tmp")).getChildFile ("QuorvelLibraryStore");
    const int handle = open (lockFile.getFullPathName().toRawUTF8(), O_RDWR);
    if (handle < 0)
        return false;
    struct flock query
    {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    const bool held = fcntl (handle, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
    close (handle);
    if (! held)
        return false;

    // A holder that is gone by now cannot be told from a stranger, and is taken for one.
    const auto status = juce::File ("/proc/" + juce::String ((int) query.l_pid) + "/status").loadFileAsString();
    const auto parent = status.fromFirstOccurrenceOf ("PPid:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return parent.trim().getIntValue() != (int) getpid();
#else
    return false;
#endif
}

struct LookingRound
{
    bool had = false;
    bool lookedInTime = true;
    bool strangerHeldIt = false;
};

/** Looks for the library's named lock every lookEveryMs until it has it (and lets it go at once) or
    a store's wait has passed, noting whether every look came in time and who held the lock. */
LookingRound lookForTheNamedLock (int lookEveryMs)
{
    constexpr double storeWaitMs = 2000.0, latestLookMs = 8.0;
    juce::InterProcessLock named ("QuorvelLibraryStore");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto lastLook = start;
    LookingRound round;
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        round.lookedInTime = round.lookedInTime && now - lastLook <= latestLookMs;
        lastLook = now;
        if (named.enter (0))
        {
            named.exit();
            round.had = true;
            return round;
        }
        round.strangerHeldIt = round.strangerHeldIt || aStrangerHoldsTheNamedLock();
        if (now - start >= storeWaitMs)
            return round;
        juce::Thread::sleep (lookEveryMs);
    }
}

/** The records in the library file now, the writer's progress. */
int countRecords (const juce::File& libraryFile)
{
    const auto xml = readLibraryXml (libraryFile);
    return xml != nullptr ? xml->getNumChildElements() : 0;
}

TEST_P (NamedLockHandOver, anotherProcessHasTheLockBetweenBackToBackSaves)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    const int stores = GetParam();
    const int savesPerStore = 300 / stores;

    juce::ChildProcess saving;
    ASSERT_TRUE (saving.start (juce::StringArray { juce::String (QV_LIBRARY_WRITER), libraryFile.getFullPathName(),
                                                   folder.file ("theirs").getFullPathName(),
                                                   juce::String (savesPerStore), juce::String (stores) },
                               0));
    for (int waited = 0; ! libraryFile.existsAsFile() && waited < 30000; waited += 5)
        juce::Thread::sleep (5);

    // Three records written during a round put one whole hand-over of the writer inside it.
    constexpr int recordsForAHandOver = 3;
    int rounds = 0, missed = 0;
    while (saving.isRunning())
    {
        const auto recordsBefore = countRecords (libraryFile);
        const auto round = lookForTheNamedLock (5);
        const auto writerHandedOver = countRecords (libraryFile) - recordsBefore >= recordsForAHandOver;
        if (round.had)
            ++rounds;
        else if (round.lookedInTime && writerHandedOver && ! round.strangerHeldIt)
        {
            ++rounds;
            ++missed;
        }
        juce::Thread::sleep (20);
    }
    const auto finished = saving.waitForProcessToFinish (300000);

    ASSERT_TRUE (finished);
    EXPECT_EQ (saving.getExitCode(), 0u);
    EXPECT_GE (rounds, 10);
    EXPECT_EQ (missed, 0) << "rounds of " << rounds << " in which this process could not have the lock";
    if (stores == 1)
        expectAllRecords (libraryFile, folder.file ("theirs"), savesPerStore);
    else
        for (int k = 0; k < stores; ++k)
            expectAllRecords (libraryFile, folder.file ("theirs").getChildFile (juce::String (k)), savesPerStore);
}

INSTANTIATE_TEST_SUITE_P (Writers, NamedLockHandOver, ::testing::Values (1, 2),
                          [] (const auto& testInfo) { return testInfo.param == 1 ? "oneStore" : "twoStores"; });

TEST (LibraryConcurrency, rescanningALargeTreeLosesNoneOfAnotherProcessesSaves)
{
    // The rescanning process walks for seconds, longer than the other process waits for the named
    // lock, as a large tree on a slow disk takes: here 10,000 files matched against a long pattern
    // list. The walk must not hold the lock.
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    makeLargeTree (folder.file ("big"), 100, 100);
    FileBackedLibraryStore rescanning (libraryFile);
    rescanning.importFolder (folder.file ("big"), wavWildcard);
    juce::StringArray patterns { wavWildcard };
    for (int i = 0; i < 800; ++i)
        patterns.add ("*.x" + juce::String (i));
    const auto slowWildcard = patterns.joinIntoString (";");

    juce::ChildProcess writer;
    ASSERT_TRUE (startWriter (writer, libraryFile, folder.file ("theirs"), savesPerWriter));
    int rescans = 0;
    while (writer.isRunning())
    {
        EXPECT_TRUE (rescanning.rescan (slowWildcard).wasOk());
        ++rescans;
    }
    const auto finished = writer.waitForProcessToFinish (300000);

    ASSERT_TRUE (finished);
    EXPECT_EQ (writer.getExitCode(), 0u);
    const auto xml = readLibraryXml (libraryFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 1 + savesPerWriter);
    expectAllRecords (libraryFile, folder.file ("theirs"));
    EXPECT_EQ (countTemporaryFiles (libraryFile), 0);
    EXPECT_GT (rescans, 0);
}

/** A library file of count samples with their records, written by JUCE's own classes. */
void writeLargeLibrary (const juce::File& libraryFile, int count)
{
    juce::ValueTree tree ("QuorvelLibrary");
    for (int i = 0; i < count; ++i)
    {
        juce::ValueTree sample (MetadataIds::sample);
        sample.setProperty (MetadataIds::path,
                            "/q/Large/Folder " + juce::String (i / 100) + "/sample " + juce::String (i) + ".wav", nullptr);
        sample.setProperty (LibraryIds::name, "sample " + juce::String (i), nullptr);
        sample.setProperty (LibraryIds::category, "Folder " + juce::String (i / 100), nullptr);
        sample.setProperty (MetadataIds::uuid, juce::Uuid().toString(), nullptr);
        SampleMetadata record;
        record.rootNote = 36 + i % 48;
        writeMetadataProperties (sample, record);
        tree.appendChild (sample, nullptr);
    }
    ASSERT_TRUE (tree.createXml()->writeTo (libraryFile));
}

TEST (LibraryConcurrency, writersKeptWaitingPastTheWaitLoseNoneOfALargeLibrary)
{
    // A large library, several writers in processes of their own, and a process that keeps the file
    // locked for longer than a change waits, three times: every writer's saves meet a busy file.
    constexpr int samplesBefore = 50000, writers = 5, savesEach = 6;
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    writeLargeLibrary (libraryFile, samplesBefore);
    if (HasFatalFailure())
        return;

    LockHolder holder (NamedLibraryLock::waitMs + 500, 3);
    ASSERT_TRUE (holder.waitUntilHeld());
    juce::OwnedArray<juce::ChildProcess> processes;
    for (int w = 0; w < writers; ++w)
        ASSERT_TRUE (processes.add (new juce::ChildProcess())
                         ->start (juce::StringArray { juce::String (QV_LIBRARY_WRITER), libraryFile.getFullPathName(),
                                                      folder.file ("writer " + juce::String (w)).getFullPathName(),
                                                      juce::String (savesEach) },
                                  juce::ChildProcess::wantStdOut));

    int kept = 0;
    for (auto* process : processes)
    {
        const auto output = process->readAllProcessOutput();
        ASSERT_TRUE (process->waitForProcessToFinish (300000));
        EXPECT_EQ (process->getExitCode(), 0u) << output;
        kept += output.fromFirstOccurrenceOf ("kept ", false, false).getIntValue();
    }
    EXPECT_TRUE (holder.finish());

    EXPECT_GT (kept, 0) << "no save met the busy file";
    const auto xml = readLibraryXml (libraryFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), samplesBefore + writers * savesEach);
    for (int w = 0; w < writers; ++w)
        expectAllRecords (libraryFile, folder.file ("writer " + juce::String (w)), savesEach);
    EXPECT_EQ (countTemporaryFiles (libraryFile), 0);
}

TEST (LibraryConcurrency, changeInAnotherProcessIsSeenAtTheNextChange)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore mine (libraryFile);

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { juce::String (QV_LIBRARY_WRITER), libraryFile.getFullPathName(),
                                                    folder.file ("theirs").getFullPathName(), "1" },
                                0));
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    ASSERT_EQ (process.getExitCode(), 0u);

    const auto theirPath = folder.file ("theirs/s0.wav").getFullPathName();
    EXPECT_FALSE (mine.load (theirPath).has_value());
    mine.save (folder.file ("mine.wav").getFullPathName(), {});
    ASSERT_TRUE (mine.load (theirPath).has_value());
    EXPECT_EQ (mine.load (theirPath)->rootNote, 36);
}
} // namespace qv::test
