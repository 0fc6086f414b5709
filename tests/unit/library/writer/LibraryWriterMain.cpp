// A second process for the library's cross-process tests:
//   qv_library_writer <library file> <sample folder> <count> [<stores>]
// saves count records into the library file, from each of stores stores on threads of their own
// (one by default; store k saves into the sample folder's child "k" when there are several).
// A save that could not have the file's lock in time is kept by its store and counts as kept;
// the number kept is printed. Exits with 0 when every save was written or kept, 1 when one was
// not, 2 on bad arguments.
//   qv_library_writer --hold <milliseconds> <times> <marker folder>
// takes the library's named lock, holds it for the time given and lets it go, as often as given;
// it creates the file "held <n>" in the marker folder when it has the lock for the n-th time and
// "released <n>" when it let it go.
#include "library/FileBackedLibraryStore.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
/** Saves the records; false when a save failed for another reason than a busy file. */
bool saveRecords (const juce::File& libraryFile, const juce::File& sampleFolder, int count, std::atomic<int>& kept)
{
    qv::FileBackedLibraryStore store (libraryFile);
    for (int i = 0; i < count; ++i)
    {
        qv::SampleMetadata record;
        record.rootNote = 36 + i % 48;
        const auto saved = store.save (sampleFolder.getChildFile ("s" + juce::String (i) + ".wav").getFullPathName(),
                                       record);
        if (saved.getErrorMessage() == qv::FileBackedLibraryStore::busyMessage())
            ++kept;
        else if (saved.failed())
            return false;
    }
    return true;
}

int holdTheLock (int milliseconds, int times, const juce::File& markers)
{
    juce::InterProcessLock named ("QuorvelLibraryStore");
    for (int n = 1; n <= times; ++n)
    {
        if (! named.enter (-1))
            return 1;
        markers.getChildFile ("held " + juce::String (n)).create();
        juce::Thread::sleep (milliseconds);
        named.exit();
        markers.getChildFile ("released " + juce::String (n)).create();
        juce::Thread::sleep (50);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 5 && juce::String (argv[1]) == "--hold")
        return holdTheLock (juce::String (argv[2]).getIntValue(), juce::String (argv[3]).getIntValue(),
                            juce::File (juce::String::fromUTF8 (argv[4])));

    if (argc != 4 && argc != 5)
        return 2;

    const juce::File libraryFile (juce::String::fromUTF8 (argv[1]));
    const juce::File sampleFolder (juce::String::fromUTF8 (argv[2]));
    const auto count = juce::String (argv[3]).getIntValue();
    const auto stores = argc == 5 ? juce::String (argv[4]).getIntValue() : 1;
    if (stores < 1)
        return 2;

    std::atomic<int> kept { 0 };
    std::atomic<bool> allWritten { true };
    if (stores == 1)
        allWritten = saveRecords (libraryFile, sampleFolder, count, kept);
    else
    {
        std::vector<std::thread> threads;
        for (int k = 0; k < stores; ++k)
            threads.emplace_back ([&, k] {
                if (! saveRecords (libraryFile, sampleFolder.getChildFile (juce::String (k)), count, kept))
                    allWritten = false;
            });
        for (auto& thread : threads)
            thread.join();
    }

    std::printf ("kept %d\n", kept.load());
    return allWritten ? 0 : 1;
}
