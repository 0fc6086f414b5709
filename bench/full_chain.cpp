// The output chain at 16 sounding voices: the voice engine alone, and the engine followed by the
// lofi stage with every part on and the smoothed output gain. Both report their real-time factor
// (seconds of audio rendered per second of CPU); the summary line prints what the lofi stage and
// gain add on top of the engine.
#include "engine/LofiProcessor.h"
#include "engine/VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <algorithm>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int voices = 16;

std::shared_ptr<qv::SampleData> makeLoopingSample()
{
    auto sample = std::make_shared<qv::SampleData>();
    const int frames = 4 * (int) sampleRate;
    sample->buffer.setSize (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        const auto v = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 1370.0 * t));
        sample->buffer.setSample (0, i, v);
        sample->buffer.setSample (1, i, -v);
    }
    sample->sampleRate = 44100.0; // a resampling ratio other than one, as with most files
    sample->numChannels = 2;
    sample->hasLoop = true;
    sample->loopStart = frames / 4;
    sample->loopEnd = frames - 1;
    return sample;
}

/** An engine with 16 held notes spread over two and a half octaves. */
std::unique_ptr<qv::VoiceEngine> makeSoundingEngine()
{
    auto engine = std::make_unique<qv::VoiceEngine>();
    engine->prepare (sampleRate, blockSize);
    engine->setSample (makeLoopingSample());
    engine->settings.voices = voices;

    juce::MidiBuffer notes;
    for (int v = 0; v < voices; ++v)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * v, (juce::uint8) 100), v);
    juce::AudioBuffer<float> buffer (2, blockSize);
    engine->renderNextBlock (buffer, notes);
    return engine;
}

qv::LofiSettings everythingOn()
{
    qv::LofiSettings s;
    s.drive = 70.0f;
    s.on = true;
    s.bits = 8;
    s.rate = 11025.0f;
    s.mix = 80.0f;
    s.highPassHz = 120.0f;
    s.lowPassHz = 7000.0f;
    return s;
}

void reportRealTimeFactor (benchmark::State& state)
{
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                benchmark::Counter::kIsRate);
}

void engineOnly (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    auto engine = makeSoundingEngine();
    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::MidiBuffer none;
    for (auto _ : state)
    {
        engine->renderNextBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state);
}

void fullChain (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    auto engine = makeSoundingEngine();
    qv::LofiProcessor lofi;
    lofi.prepare (sampleRate, blockSize, 2);
    const auto lofiSettings = everythingOn();
    juce::SmoothedValue<float> gain;
    gain.reset ((int) std::floor (sampleRate * 0.02));
    gain.setCurrentAndTargetValue (0.8f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::MidiBuffer none;
    int64_t block = 0;
    // Both parts are timed in the same blocks, so their ratio holds on a busy machine too.
    std::chrono::steady_clock::duration enginePart {}, outputPart {};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        engine->renderNextBlock (buffer, none);
        const auto rendered = std::chrono::steady_clock::now();
        lofi.process (buffer, lofiSettings);
        // A gain move every 64 blocks keeps the per-sample ramp path in the measurement.
        gain.setTargetValue ((++block & 64) != 0 ? 0.5f : 0.8f);
        gain.applyGain (buffer, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        const auto done = std::chrono::steady_clock::now();
        enginePart += rendered - start;
        outputPart += done - rendered;
    }
    reportRealTimeFactor (state);
    state.counters["lofi_and_gain_%"] = 100.0 * (double) outputPart.count()
                                        / (double) juce::jmax<std::int64_t> (1, enginePart.count());
}

/** The lofi stage alone on a stereo block of noise: 0 everything, 1 drive, 2 crusher, 3 filters. */
void lofiStage (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    qv::LofiSettings s;
    const auto all = everythingOn();
    switch (state.range (0))
    {
        case 1: s.drive = all.drive; break;
        case 2:
            s.on = true;
            s.bits = all.bits;
            s.rate = all.rate;
            s.mix = all.mix;
            break;
        case 3:
            s.highPassHz = all.highPassHz;
            s.lowPassHz = all.lowPassHz;
            break;
        default: s = all; break;
    }
    qv::LofiProcessor lofi;
    lofi.prepare (sampleRate, blockSize, 2);
    juce::AudioBuffer<float> noise (2, blockSize), buffer (2, blockSize);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (c, i, 0.8f * (2.0f * random.nextFloat() - 1.0f));
    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        lofi.process (buffer, s);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state);
}

BENCHMARK (lofiStage)->Name ("lofi_stage/part")->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMicrosecond);
BENCHMARK (engineOnly)->Name ("engine_only/16_voices")->Unit (benchmark::kMicrosecond);
BENCHMARK (fullChain)->Name ("full_chain/16_voices")->Unit (benchmark::kMicrosecond);

/** Prints the runs as usual and remembers each benchmark's best CPU time per iteration (with
    --benchmark_repetitions the least disturbed run on a busy machine). */
class CapturingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
            {
                if (const auto share = run.counters.find ("lofi_and_gain_%"); share != run.counters.end())
                    shares.push_back (share->second.value);
                const auto [entry, added] = cpuTime.emplace (run.benchmark_name(), run.GetAdjustedCPUTime());
                if (! added)
                    entry->second = std::min (entry->second, run.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns (runs);
    }

    std::map<std::string, double> cpuTime;
    std::vector<double> shares;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    const auto engine = reporter.cpuTime.find ("engine_only/16_voices");
    const auto full = reporter.cpuTime.find ("full_chain/16_voices");
    if (engine != reporter.cpuTime.end() && full != reporter.cpuTime.end() && engine->second > 0.0)
    {
        const double blockMicroseconds = blockSize / sampleRate * 1.0e6;
        std::cout << "real-time factor: engine only " << blockMicroseconds / engine->second << "x, full chain "
                  << blockMicroseconds / full->second << "x\n";
    }
    if (! reporter.shares.empty())
    {
        std::sort (reporter.shares.begin(), reporter.shares.end());
        std::cout << "lofi stage and gain on top of the engine (same blocks, median of " << reporter.shares.size()
                  << " runs): " << reporter.shares[reporter.shares.size() / 2] << " % (goal: at most 15 %)\n";
    }
    return 0;
}
