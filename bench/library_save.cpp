// One save into a library of 100,000 entries that another instance has just changed (so the file
// is read, merged and written again), against a plain read and write of the same bytes the way
// the store writes a file: into a temporary sibling, flushed to the disk, renamed into place.
// Prints the save's time and its ratio to the plain copy (goals: at most 0.5 s and at most 4x),
// and for comparison a copy that leaves the flushing to the system and the first save of a store
// just opened, which writes the whole file.
#include "library/FileBackedLibraryStore.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{
constexpr int numEntries = 100000;

/** An entry as a save leaves it: path, name, category, uuid and the whole record. */
juce::ValueTree makeEntry (int i)
{
    const auto folder = "Folder " + juce::String (i / 100);
    const auto name = "sample " + juce::String (i % 100);
    juce::ValueTree entry ("Sample");
    entry.setProperty ("path", "/home/player/Music/Samples/" + folder + "/" + name + ".wav", nullptr);
    entry.setProperty ("name", name, nullptr);
    entry.setProperty ("category", folder, nullptr);
    entry.setProperty ("uuid", juce::Uuid().toString(), nullptr);

    qv::SampleMetadata record;
    record.rootNote = 36 + i % 48;
    record.loopStart = 1000.0 + i;
    record.loopEnd = 40000.5;
    record.fadeInMs = 2.5f;
    record.collections = { "drums", "mine" };
    qv::writeMetadataProperties (entry, record);
    return entry;
}

struct Library
{
    Library()
    {
        base.createDirectory();
        juce::ValueTree tree ("QuorvelLibrary");
        for (int i = 0; i < numEntries; ++i)
            tree.appendChild (makeEntry (i), nullptr);

        // Two versions of the file that differ in one record, as another instance's save leaves it.
        tree.getChild (7).setProperty ("rootNote", 40, nullptr);
        asTheyLeftIt[0] = bytesOf (tree);
        tree.getChild (7).setProperty ("rootNote", 41, nullptr);
        asTheyLeftIt[1] = bytesOf (tree);
    }
    ~Library() { base.deleteRecursively(); }

    static juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.createXml()->writeTo (out);
        return out.getMemoryBlock();
    }

    /** Puts one of the two versions in place, the other one than last time. */
    void anotherInstanceSaves()
    {
        next = 1 - next;
        file.replaceWithData (asTheyLeftIt[next].getData(), asTheyLeftIt[next].getSize());
    }

    juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("qv-bench-library-save", "", false);
    juce::File file = base.getChildFile ("library.xml");
    juce::MemoryBlock asTheyLeftIt[2];
    int next = 0;
};

Library& getLibrary()
{
    static Library library;
    return library;
}

void copyTheFile (benchmark::State& state, bool flushToDisk)
{
    auto& library = getLibrary();
    library.anotherInstanceSaves();
    for (auto _ : state)
    {
        juce::MemoryBlock bytes;
        library.file.loadFileAsData (bytes);
        juce::TemporaryFile temporary (library.file);
        {
            juce::FileOutputStream out (temporary.getFile());
            out.write (bytes.getData(), bytes.getSize());
            if (flushToDisk)
                out.flush();
        }
        if (! temporary.overwriteTargetFileWithTemporary())
            state.SkipWithError ("the copy could not replace the file");
    }
}

void plainReadAndWrite (benchmark::State& state)
{
    copyTheFile (state, true);
}

void plainReadAndWriteUnflushed (benchmark::State& state)
{
    copyTheFile (state, false);
}

void saveAfterAnotherInstancesChange (benchmark::State& state)
{
    auto& library = getLibrary();
    library.anotherInstanceSaves();
    qv::FileBackedLibraryStore store (library.file);
    qv::SampleMetadata record;
    int i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        library.anotherInstanceSaves();
        record.rootNote = 36 + ++i % 48;
        state.ResumeTiming();

        if (store.save ("/home/player/Music/Samples/Folder 3/sample 5.wav", record).failed())
            state.SkipWithError ("the save failed");
    }
    if (store.getNumSamples() != numEntries)
        state.SkipWithError ("entries went missing");
}

// The first save of a store just opened on the library (as when a host loads a project), after
// another instance's change: the store has not yet written the file itself, so it writes it whole.
void firstSaveOfAStoreJustOpened (benchmark::State& state)
{
    auto& library = getLibrary();
    qv::SampleMetadata record;
    int i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        library.anotherInstanceSaves();
        auto store = std::make_unique<qv::FileBackedLibraryStore> (library.file);
        library.anotherInstanceSaves();
        record.rootNote = 36 + ++i % 48;
        state.ResumeTiming();

        if (store->save ("/home/player/Music/Samples/Folder 3/sample 5.wav", record).failed())
            state.SkipWithError ("the save failed");

        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

BENCHMARK (plainReadAndWrite)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (plainReadAndWriteUnflushed)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (saveAfterAnotherInstancesChange)->Unit (benchmark::kMillisecond)->MinTime (4.0);
BENCHMARK (firstSaveOfAStoreJustOpened)->Unit (benchmark::kMillisecond)->MinTime (4.0);

// Prints the usual table, then the save beside the plain copy.
class SideBySideReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (! run.error_occurred && run.run_type == Run::RT_Iteration)
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1000.0;
        ConsoleReporter::ReportRuns (runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto copy = seconds["plainReadAndWrite"];
        const auto unflushed = seconds["plainReadAndWriteUnflushed"];
        const auto save = seconds["saveAfterAnotherInstancesChange"];
        const auto firstSave = seconds["firstSaveOfAStoreJustOpened"];
        if (copy > 0.0 && save > 0.0)
            std::printf ("%d entries (%.1f MB): save %.3f s, plain read and write %.3f s, %.2fx "
                         "(goals: at most 0.5 s and 4x); unflushed copy %.3f s\n",
                         numEntries, (double) getLibrary().asTheyLeftIt[0].getSize() / 1.0e6, save, copy, save / copy,
                         unflushed);
        if (copy > 0.0 && firstSave > 0.0)
            std::printf ("first save of a store just opened: %.3f s, %.2fx the plain read and write\n", firstSave,
                         firstSave / copy);
    }

private:
    std::map<std::string, double> seconds;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
