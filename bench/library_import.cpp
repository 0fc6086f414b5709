// Importing a folder tree of 10,000 small WAV files into an empty library and listing every entry,
// against a plain recursive walk of the same tree. Prints the ratio of the two (goal: at most 3).
#include "library/FileBackedLibraryStore.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <memory>

namespace
{
// Tree writes 100 x 100 = 10,000 files. The listing check and the printed summary use the same
// product, so changing either constant keeps all three in step.
constexpr int numFolders = 100;
constexpr int filesPerFolder = 100;

// Broader than the walk's "*.wav", but the tree holds only .wav files, so both benchmarks match
// the same set.
const juce::String wildcard { "*.wav;*.bwf;*.aiff;*.aif;*.flac;*.ogg" };

juce::MemoryBlock makeSmallWav()
{
    // The inner scope matters: destroying the writer completes the WAV header and frees the
    // stream, which then trims the block to the bytes written. Returning from inside the scope
    // could hand back an unfinished file. The audio is 64 silent mono 16-bit frames, 128 bytes of
    // sample data.
    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream, 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 64);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    return bytes;
}

struct Tree
{
    // The members below are initialised before this body runs, so root is already set. Creating a
    // folder also creates its missing parents, base and root among them.
    Tree()
    {
        const auto wav = makeSmallWav();
        for (int f = 0; f < numFolders; ++f)
        {
            const auto folder = root.getChildFile ("Folder " + juce::String (f));
            folder.createDirectory();
            for (int i = 0; i < filesPerFolder; ++i)
                folder.getChildFile ("sample " + juce::String (i) + ".wav").replaceWithData (wav.getData(), wav.getSize());
        }
    }
    ~Tree() { base.deleteRecursively(); }

    juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("qv-bench-library", "", false);
    // The samples sit in their own subfolder, so neither the walk nor the import meets
    // library.xml, which lies beside it.
    juce::File root = base.getChildFile ("Samples");
    juce::File libraryFile = base.getChildFile ("library.xml");
};

Tree& getTree()
{
    // Built on the first call and shared by both benchmarks. Each calls this before its timed
    // loop, so writing the files is never measured. The folder is deleted when statics are
    // destroyed, after main returns.
    static Tree tree;
    return tree;
}

void plainRecursiveWalk (benchmark::State& state)
{
    auto& tree = getTree();
    for (auto _ : state)
    {
        const auto files = tree.root.findChildFiles (juce::File::findFiles, true, "*.wav");
        benchmark::DoNotOptimize (files.size());
    }
}

void importAndListAll (benchmark::State& state)
{
    auto& tree = getTree();
    for (auto _ : state)
    {
        // A fresh, empty library each time; making and freeing the store is not part of the import.
        state.PauseTiming();
        // Must come before the store is constructed, or the store would open the library left by
        // the previous iteration.
        tree.libraryFile.deleteFile();
        auto store = std::make_unique<qv::FileBackedLibraryStore> (tree.libraryFile);
        state.ResumeTiming();

        store->importFolder (tree.root, wildcard);
        size_t listed = 0;
        for (const auto& category : store->getCategories())
            listed += store->getSamplesInCategory (category).size();
        listed += store->getFavourites().size();

        state.PauseTiming();
        // The total must be exact: a surplus, such as a sample listed under two categories, fails
        // just as a shortfall does.
        if (listed != (size_t) (numFolders * filesPerFolder))
            state.SkipWithError ("not every file was listed");
        store.reset();
        // The timer has to be running again when the iteration ends, as the library stops it
        // itself after the last one.
        state.ResumeTiming();
    }
}

BENCHMARK (plainRecursiveWalk)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (importAndListAll)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// Prints the usual table, then the import's time as a multiple of the plain walk's.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            if (run.error_occurred)
                continue;
            // Aggregates appear only with repetitions. When only aggregates are displayed no
            // iteration runs arrive here, so the mean is the sole source of a time.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean")
                means[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (run.run_type != Run::RT_Iteration)
                continue;
            // A new entry starts at zero time and zero runs. Repetitions of 40, 42 and 44 ms add
            // up to 126 over 3, which timeOf turns into 42. The key is the bare function name,
            // without the minimum-time suffix.
            auto& [sum, count] = seconds[run.run_name.function_name];
            sum += run.GetAdjustedRealTime();
            ++count;
        }
        ConsoleReporter::ReportRuns (runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto walk = timeOf ("plainRecursiveWalk");
        const auto import = timeOf ("importAndListAll");
        // A time of 0 means the benchmark was filtered out or failed, so no ratio is printed and
        // nothing is divided by zero.
        if (walk > 0.0 && import > 0.0)
            std::printf ("import + list / plain walk of %d files: %.2fx (goal: at most 3x)\n",
                         numFolders * filesPerFolder, import / walk);
    }

private:
    // Prefers the reported mean, then averages the single runs, and gives 0 if there are neither.
    // Both benchmarks report in milliseconds, so the unit cancels in the ratio.
    double timeOf (const std::string& benchmarkName) const
    {
        if (const auto mean = means.find (benchmarkName); mean != means.end())
            return mean->second;
        const auto found = seconds.find (benchmarkName);
        return found != seconds.end() && found->second.second > 0 ? found->second.first / found->second.second : 0.0;
    }

    std::map<std::string, double> means;

    std::map<std::string, std::pair<double, int>> seconds; // summed time and count of runs
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
