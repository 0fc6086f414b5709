// Hosts construct plug-ins while they scan, so construction with the factory content already in
// place must stay quick. This compares constructing and destroying the processor with the
// installer's check (one file test and one folder creation) against the same with the check
// taken out, and times a first start, which generates the content.
#include "library/FactoryContent.h"
#include "processor/QuorvelProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <map>

namespace
{
juce::File benchFolder;

juce::File contentFolder()
{
    return benchFolder.getChildFile ("content");
}

juce::ValueTree defaultParameters()
{
    qv::QuorvelProcessor processor;
    return processor.getParameterTree().copyState();
}

/** The full constructor and destructor, with the content present: the installer only checks. */
void ConstructDestroy_ContentPresent (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<qv::QuorvelProcessor>();
        benchmark::DoNotOptimize (processor.get());
        processor.reset();
    }
}

/** What the constructor's installer call costs once the content is present. */
void InstallerCheck_ContentPresent (benchmark::State& state)
{
    const auto defaults = defaultParameters();
    const auto content = contentFolder();
    for (auto _ : state)
        qv::installFactoryContent (content, defaults);
}

/** A first start: everything generated into an empty content folder. */
void FirstStart_Generation (benchmark::State& state)
{
    const auto defaults = defaultParameters();
    int run = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto fresh = benchFolder.getChildFile ("first-start-" + juce::String (run++));
        state.ResumeTiming();

        qv::installFactoryContent (fresh, defaults);

        state.PauseTiming();
        fresh.deleteRecursively();
        state.ResumeTiming();
    }
}

BENCHMARK (ConstructDestroy_ContentPresent)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (InstallerCheck_ContentPresent)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (FirstStart_Generation)->Unit (benchmark::kMillisecond)->Iterations (5);

/** Console output as usual, plus the mean wall and CPU time of each benchmark for the summary. */
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    struct Mean
    {
        double wallSeconds = 0.0, cpuSeconds = 0.0;
    };
    std::map<std::string, Mean> means;

    CollectingReporter() : ConsoleReporter (OO_Tabular) {}

    void ReportRuns (const std::vector<Run>& reports) override
    {
        for (const auto& run : reports)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred && run.iterations > 0)
                means[run.run_name.function_name] = { run.real_accumulated_time / (double) run.iterations,
                                                      run.cpu_accumulated_time / (double) run.iterations };
        ConsoleReporter::ReportRuns (reports);
    }
};

void pointEnvironmentAtBenchFolder()
{
    const auto set = [] (const char* name, const juce::File& f) { ::setenv (name, f.getFullPathName().toRawUTF8(), 1); };
    set ("QUORVEL_CONTENT_DIR", contentFolder());
    set ("QUORVEL_LIBRARY_FILE", benchFolder.getChildFile ("library.xml"));
    set ("QUORVEL_VAULT_DIR", benchFolder.getChildFile ("vault"));
    set ("QUORVEL_COLLECT_DIR", benchFolder.getChildFile ("collect"));
    ::unsetenv ("QUORVEL_AUTOLOAD");
    ::unsetenv ("QUORVEL_AUTOLOOP");
}

void printSummary (const CollectingReporter& reporter)
{
    const auto withCheck = reporter.means.find ("ConstructDestroy_ContentPresent");
    const auto check = reporter.means.find ("InstallerCheck_ContentPresent");
    if (withCheck == reporter.means.end() || check == reporter.means.end())
        return;

    // Construction waits for the Vault thread to start and stop, so wall time and CPU time differ
    // widely; the share is given against both.
    const auto line = [] (const char* what, double full, double checkOnly) {
        const double skipped = full - checkOnly;
        std::cout << what << ": with the check " << full * 1.0e6 << " us, check skipped " << skipped * 1.0e6
                  << " us (the first minus the check); the check adds " << 100.0 * checkOnly / skipped << " %\n";
    };
    std::cout << "\nconstruct+destroy with the factory content present (goal: the check adds under 10 %)\n";
    line ("wall", withCheck->second.wallSeconds, check->second.wallSeconds);
    line ("cpu ", withCheck->second.cpuSeconds, check->second.cpuSeconds);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("qv-bench-construct", "", false);
    benchFolder.createDirectory();
    pointEnvironmentAtBenchFolder();
    qv::installFactoryContent (contentFolder(), defaultParameters());

    benchmark::Initialize (&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    printSummary (reporter);

    benchFolder.deleteRecursively();
    return 0;
}
