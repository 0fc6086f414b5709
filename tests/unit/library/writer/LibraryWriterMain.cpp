// A second process for the library's cross-process tests:
//   qv_library_writer <library file> <sample folder> <count> [<stores>]
// saves count records into the library file, from each of stores stores on threads of their own
// (one by default; store k saves into the sample folder's child "k" when there are several).
// Exits with 0 when every save was written, 1 when one was not, 2 on bad arguments.
#include "library/FileBackedLibraryStore.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
bool saveRecords (const juce::File& libraryFile, const juce::File& sampleFolder, int count)
{
    qv::FileBackedLibraryStore store (libraryFile);
    for (int i = 0; i < count; ++i)
    {
        qv::SampleMetadata record;
        record.rootNote = 36 + i % 48;
        if (store.save (sampleFolder.getChildFile ("s" + juce::String (i) + ".wav").getFullPathName(), record).failed())
            return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4 && argc != 5)
        return 2;

    const juce::File libraryFile (juce::String::fromUTF8 (argv[1]));
    const juce::File sampleFolder (juce::String::fromUTF8 (argv[2]));
    const auto count = juce::String (argv[3]).getIntValue();
    const auto stores = argc == 5 ? juce::String (argv[4]).getIntValue() : 1;
    if (stores < 1)
        return 2;
    if (stores == 1)
        return saveRecords (libraryFile, sampleFolder, count) ? 0 : 1;

    std::atomic<bool> allWritten { true };
    std::vector<std::thread> threads;
    for (int k = 0; k < stores; ++k)
        threads.emplace_back ([&, k] {
            if (! saveRecords (libraryFile, sampleFolder.getChildFile (juce::String (k)), count))
                allWritten = false;
        });
    for (auto& thread : threads)
        thread.join();
    return allWritten ? 0 : 1;
}
