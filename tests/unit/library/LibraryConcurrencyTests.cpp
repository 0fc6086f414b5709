// Many writers on one library file, in one process and in several processes.
#include "LibraryTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qv::test
{
namespace
{
constexpr int savesPerWriter = 200;

// Every record of a writer, checked by its root note (36 + i % 48, as the writers store it).
void expectAllRecords (const juce::File& libraryFile, const juce::File& sampleFolder)
{
    FileBackedLibraryStore reader (libraryFile);
    for (int i = 0; i < savesPerWriter; ++i)
    {
        const auto path = sampleFolder.getChildFile ("s" + juce::String (i) + ".wav").getFullPathName();
        const auto record = reader.load (path);
        ASSERT_TRUE (record.has_value()) << path;
        EXPECT_EQ (record->rootNote, 36 + i % 48) << path;
    }
}

void saveRecords (FileBackedLibraryStore& store, const juce::File& sampleFolder, std::atomic<int>& failures)
{
    for (int i = 0; i < savesPerWriter; ++i)
    {
        SampleMetadata record;
        record.rootNote = 36 + i % 48;
        store.save (sampleFolder.getChildFile ("s" + juce::String (i) + ".wav").getFullPathName(), record);
        if (store.getLastWriteResult().failed())
            ++failures;
    }
}
} // namespace

TEST (LibraryConcurrency, TwoStoresInOneProcessLoseNothing)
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

TEST (LibraryConcurrency, TwoProcessesLoseNothing)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    const juce::File writer { juce::String (QV_LIBRARY_WRITER) };
    ASSERT_TRUE (writer.existsAsFile());

    const auto start = [&] (juce::ChildProcess& process, const juce::String& name)
    {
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

TEST (LibraryConcurrency, ChangeInAnotherProcessIsSeenAtTheNextChange)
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
