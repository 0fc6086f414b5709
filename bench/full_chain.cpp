// The output chain at 16 sounding voices, 48 kHz, 256-sample blocks: the voice engine, then the
// lofi stage with every part on, then the smoothed output gain, each part timed in the same blocks.
// With a baseline commit configured (see cmake/Benchmarks.cmake) the chain of that commit
// ("before") runs beside this tree's ("after") in the same loop. The summary prints each side's
// real-time factor and what the lofi stage adds on top of its engine (goal: at most 10 %).
#include "ChainUnderTest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int voices = 16;

using Clock = std::chrono::steady_clock;

qvbench::SampleSetup makeLoopingSample()
{
    qvbench::SampleSetup sample;
    const int frames = 4 * (int) sampleRate;
    sample.audio.setSize (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        // The tones are computed against 48000 while the sample is declared as 44100 below, so the
        // lower one is nominally 220 * 44100 / 48000 = 202.1 Hz. The work matters here, not the
        // pitch.
        const double t = i / sampleRate;
        const auto v = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 1370.0 * t));
        sample.audio.setSample (0, i, v);
        sample.audio.setSample (1, i, -v);
    }
    sample.sampleRate = 44100.0; // a resampling ratio other than one, as with most files
    sample.hasLoop = true;
    // The loop runs from frame 48000 to 191999 of 192000. The notes get no note-off, so the loop
    // gives them material however many blocks the benchmark library asks for.
    sample.loopStart = frames / 4;
    sample.loopEnd = frames - 1;
    return sample;
}

/** An engine with 16 held notes spread over two and a half octaves. */
std::unique_ptr<qvbench::EngineUnderTest> makeSoundingEngine (const qvbench::Side& side)
{
    qvbench::EngineSetup setup;
    setup.outputRate = sampleRate;
    setup.blockSize = blockSize;
    setup.voices = voices;
    setup.releaseMs = 200.0f;
    auto engine = side.makeEngine (makeLoopingSample(), setup);

    juce::MidiBuffer notes;
    // The notes are 48, 50, up to 78, one for each of the 16 voices. Note v starts at sample v, so
    // the last start, at 15, still falls inside the first block.
    for (int v = 0; v < voices; ++v)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * v, (juce::uint8) 100), v);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // This untimed render takes in the note-ons. It has to happen here because renderBlock passes
    // an empty MIDI buffer and would otherwise measure an engine without notes.
    engine->render (buffer, notes);
    return engine;
}

// Shared by both benchmarks: fullChain uses it whole, lofiStage copies single parts of it over a
// default LofiSetup.
qvbench::LofiSetup everythingOn()
{
    qvbench::LofiSetup s;
    s.drive = 70.0f;
    s.on = true;
    s.bits = 8;
    s.rate = 11025.0f;
    s.mix = 80.0f;
    s.highPassHz = 120.0f;
    s.lowPassHz = 7000.0f;
    return s;
}

std::vector<const qvbench::Side*> sides()
{
    // The order matters to the callers: index 0 is reported as "after" and index 1 as "before".
    std::vector<const qvbench::Side*> all { &qvbench::afterSide };
#if QV_BENCH_HAS_BEFORE
    all.push_back (&qvbench::beforeSide);
#endif
    return all;
}

double seconds (Clock::duration d)
{
    // The floor of one nanosecond keeps the divisions by a measured time finite when the clock saw
    // no time pass.
    return juce::jmax (std::chrono::duration<double> (d).count(), 1.0e-9);
}

/** One side's chain and the time each of its parts took. */
struct Chain
{
    std::unique_ptr<qvbench::EngineUnderTest> engine;
    std::unique_ptr<qvbench::LofiUnderTest> lofi;
    juce::SmoothedValue<float> gain;
    // These add up over all blocks of one call of fullChain, so they must start at zero.
    Clock::duration engineTime {}, lofiTime {}, gainTime {};

    // Each clock reading ends one part and starts the next, so the three times add up to the whole
    // block with no gap between them. The block number only chooses the gain target.
    void renderBlock (juce::AudioBuffer<float>& buffer, int64_t block)
    {
        const juce::MidiBuffer none;
        const auto start = Clock::now();
        engine->render (buffer, none);
        const auto rendered = Clock::now();
        lofi->process (buffer);
        const auto crushed = Clock::now();
        // A gain move every 64 blocks keeps the per-sample ramp path in the measurement.
        gain.setTargetValue ((block & 64) != 0 ? 0.5f : 0.8f);
        // Blocks 0 to 63 aim at 0.8, 64 to 127 at 0.5, 128 to 191 at 0.8 again. Setting an
        // unchanged target does not restart a ramp, so each move ramps once and the rest of its 64
        // blocks get a constant gain.
        gain.applyGain (buffer, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        const auto done = Clock::now();
        engineTime += rendered - start;
        lofiTime += crushed - rendered;
        gainTime += done - crushed;
    }
};

void fullChain (benchmark::State& state)
{
    // Denormals are flushed to zero on this thread, so quiet filter tails cannot slow the
    // arithmetic and distort the times.
    const juce::ScopedNoDenormals noDenormals;
    const auto all = sides();
    std::vector<Chain> chains (all.size());
    for (size_t s = 0; s < all.size(); ++s)
    {
        chains[s].engine = makeSoundingEngine (*all[s]);
        chains[s].lofi = all[s]->makeLofi (everythingOn(), sampleRate, blockSize, 2);
        // The ramp takes 48000 * 0.02 = 960 samples, or 3.75 blocks.
        chains[s].gain.reset ((int) std::floor (sampleRate * 0.02));
        chains[s].gain.setCurrentAndTargetValue (0.8f);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    int64_t blocks = 0;
    for (auto _ : state)
    {
        // The starting side rotates: with two sides, block 0 runs 0 then 1, block 1 runs 1 then 0.
        // Both get the same block number, so their gain moves coincide.
        for (size_t k = 0; k < chains.size(); ++k)
            chains[(k + (size_t) blocks) % chains.size()].renderBlock (buffer, blocks);
        ++blocks;
    }

    // One block is 256 / 48000 s, about 5.33 ms, of audio. 1000 blocks rendered in 0.1 s give a
    // factor of 5.33 / 0.1 = 53.3.
    const double audioSeconds = (double) blocks * blockSize / sampleRate;
    for (size_t s = 0; s < chains.size(); ++s)
    {
        const auto& c = chains[s];
        const std::string side = s == 0 ? "after" : "before";
        state.counters[side + "_engine_rtf"] = audioSeconds / seconds (c.engineTime);
        state.counters[side + "_chain_rtf"] = audioSeconds / seconds (c.engineTime + c.lofiTime + c.gainTime);
        // The share is taken of the engine's time, not of the chain's: 100 ms of engine and 8 ms
        // of lofi give 8 %.
        state.counters[side + "_lofi_%"] = 100.0 * seconds (c.lofiTime) / seconds (c.engineTime);
        state.counters[side + "_lofi_and_gain_%"] = 100.0 * seconds (c.lofiTime + c.gainTime) / seconds (c.engineTime);
    }
}

/** The lofi stage alone on a stereo block of noise: 0 everything, 1 drive, 2 crusher, 3 filters. */
void lofiStage (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    qvbench::LofiSetup s;
    const auto on = everythingOn();
    // Cases 1 to 3 change only their own fields and leave the others at the LofiSetup defaults.
    switch (state.range (0))
    {
        case 1: s.drive = on.drive; break;
        case 2:
            s.on = true;
            s.bits = on.bits;
            s.rate = on.rate;
            s.mix = on.mix;
            break;
        case 3:
            s.highPassHz = on.highPassHz;
            s.lowPassHz = on.lowPassHz;
            break;
        default: s = on; break;
    }
    const auto all = sides();
    std::vector<std::unique_ptr<qvbench::LofiUnderTest>> stages;
    for (const auto* side : all)
        stages.push_back (side->makeLofi (s, sampleRate, blockSize, 2));

    juce::AudioBuffer<float> noise (2, blockSize), buffer (2, blockSize);
    // The fixed seed gives every part and every run the same noise, between -0.8 and 0.8.
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (c, i, 0.8f * (2.0f * random.nextFloat() - 1.0f));
    std::vector<Clock::duration> times (stages.size());
    int64_t blocks = 0;
    for (auto _ : state)
    {
        for (size_t k = 0; k < stages.size(); ++k)
        {
            const size_t e = (k + (size_t) blocks) % stages.size();
            // The stage works in place, so each side needs the noise restored or it would process
            // earlier output. The copy comes before the clock starts and stays out of the
            // counters, though the library's own time per iteration includes it.
            buffer.makeCopyOf (noise, true);
            const auto start = Clock::now();
            stages[e]->process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            times[e] += Clock::now() - start;
        }
        ++blocks;
    }
    const double audioSeconds = (double) blocks * blockSize / sampleRate;
    state.counters["after_rtf"] = audioSeconds / seconds (times[0]);
    if (stages.size() > 1)
    {
        state.counters["before_rtf"] = audioSeconds / seconds (times[1]);
        // Above 1 this tree is faster: 2 ms before and 1 ms after give 2.
        state.counters["speedup"] = seconds (times[1]) / seconds (times[0]);
    }
}

BENCHMARK (lofiStage)->Name ("lofi_stage/part")->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMicrosecond);
// CapturingReporter compares the full name. An Arg or MinTime added here would append to it, and
// main would then find no counters and print no summary.
BENCHMARK (fullChain)->Name ("full_chain/16_voices")->Unit (benchmark::kMicrosecond);

/** Prints the runs as usual and keeps the full chain's counters of every run (with
    --benchmark_repetitions, one set per repetition). */
class CapturingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        // The run type check leaves out the mean, median and deviation rows that repetitions add,
        // which would otherwise mix with the measured values.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.benchmark_name() == "full_chain/16_voices")
                for (const auto& [name, counter] : run.counters)
                    counters[name].push_back (counter.value);
        ConsoleReporter::ReportRuns (runs);
    }

    double median (const std::string& name) const
    {
        const auto found = counters.find (name);
        if (found == counters.end() || found->second.empty())
            return 0.0;
        // Sorting needs a copy, as the method is const. With an even count the upper middle value
        // is taken: of four, the third smallest.
        auto values = found->second;
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    std::map<std::string, std::vector<double>> counters;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    // Looking up a missing name inserts an empty list, so the count is 0 when a filter left the
    // full chain out, and no summary is printed.
    const auto runs = reporter.counters["after_chain_rtf"].size();
    if (runs == 0)
        return 0;
    std::cout << "full chain, 16 voices, medians of " << runs << " runs:\n";
    for (const auto* side : sides())
    {
        // The key must match the prefix fullChain gives its counters, or median returns 0. Each
        // median is taken separately, so the figures on one line may come from different
        // repetitions.
        const std::string key = side == &qvbench::afterSide ? "after" : "before";
        std::cout << "  " << side->name << ": engine " << reporter.median (key + "_engine_rtf") << "x real time, chain "
                  << reporter.median (key + "_chain_rtf") << "x; lofi stage +" << reporter.median (key + "_lofi_%")
                  << " % over the engine (goal: at most 10 %), with the gain +"
                  << reporter.median (key + "_lofi_and_gain_%") << " %\n";
    }
    return 0;
}
