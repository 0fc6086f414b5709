// Real-time factor of the voice engine: audio seconds rendered per CPU second on one core at
// 48 kHz in 256-sample blocks on a looping sample. With a baseline commit configured (see
// cmake/Benchmarks.cmake) the engine of that commit ("before") renders the same notes beside this
// tree's ("after"), block for block in the same loop, so their ratio (speedup = before time / after
// time) holds on a busy machine too.
//   16 voices repitch spread over +-12 semitones (the chord) and over +-24; 16 voices at +24;
//   16 voices stretch over +-12; the chord and the stretch on a stereo sample; 40 voices: 24 new
//   notes at every block over 16 held ones, so the pool fills with voices fading out after a steal.
//   Goals against the batched render before the per-voice pass ran by runs: speedup >= 2 repitch,
//   >= 2.5 stretch.
#include "ChainUnderTest.h"

#include "engine/CascadeBatch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double outputRate = 48000.0;
constexpr int blockSize = 256;
constexpr int rootNote = 60;

using Clock = std::chrono::steady_clock;

qvbench::SampleSetup makeLoopingSample (int channels)
{
    // Four seconds of a few harmonics, looped over nearly its whole length.
    const int frames = 4 * 48000;
    qvbench::SampleSetup sample;
    sample.audio.setSize (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / 48000.0;
            double v = 0.0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin (juce::MathConstants<double>::twoPi * (220.0 + c) * h * t) / h;
            sample.audio.setSample (c, i, (float) (0.3 * v));
        }
    sample.sampleRate = 48000.0;
    sample.hasLoop = true;
    sample.loopStart = 1000;
    sample.loopEnd = frames - 1000;
    return sample;
}

struct RenderCase
{
    bool stretch;
    int sampleChannels;
    std::vector<int> notes; // held from the first block
    std::vector<int> storm; // played anew at the start of every block
};

std::unique_ptr<qvbench::EngineUnderTest> makeEngine (const qvbench::Side& side, const RenderCase& c,
                                                      const qvbench::SampleSetup& sample)
{
    qvbench::EngineSetup setup;
    setup.outputRate = outputRate;
    setup.blockSize = blockSize;
    setup.voices = 16;
    setup.releaseMs = 20000.0f;
    setup.stretch = c.stretch;
    setup.rootNote = rootNote;
    auto engine = side.makeEngine (sample, setup);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer notesOn;
    for (const int note : c.notes)
        notesOn.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    const juce::MidiBuffer none;
    engine->render (block, notesOn);
    for (int i = 0; i < 40; ++i)
        engine->render (block, none);
    return engine;
}

/** The sides this build carries: this tree's engine first. */
std::vector<const qvbench::Side*> sides()
{
    std::vector<const qvbench::Side*> all { &qvbench::afterSide };
#if QV_BENCH_HAS_BEFORE
    all.push_back (&qvbench::beforeSide);
#endif
    return all;
}

void renderEverySide (benchmark::State& state, const RenderCase& c)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto sample = makeLoopingSample (c.sampleChannels);
    const auto all = sides();
    std::vector<std::unique_ptr<qvbench::EngineUnderTest>> engines;
    for (const auto* side : all)
        engines.push_back (makeEngine (*side, c, sample));

    juce::MidiBuffer midi;
    for (const int note : c.storm)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<Clock::duration> times (engines.size());
    int64_t blocks = 0;
    for (auto _ : state)
    {
        // The sides take turns at going first, so neither always finds the caches warmed by the other.
        for (size_t k = 0; k < engines.size(); ++k)
        {
            const size_t e = (k + (size_t) blocks) % engines.size();
            const auto start = Clock::now();
            engines[e]->render (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0)[blockSize - 1]);
            times[e] += Clock::now() - start;
        }
        ++blocks;
    }

    for (const auto& engine : engines)
        if (c.storm.empty() && engine->activeVoices() != (int) c.notes.size())
            state.SkipWithError ("voices ended during the run");

    const double audioSeconds = (double) blocks * blockSize / outputRate;
    const auto seconds = [] (Clock::duration d) {
        return juce::jmax (std::chrono::duration<double> (d).count(), 1.0e-9);
    };
    state.counters["after_rtf"] = audioSeconds / seconds (times[0]);
    if (engines.size() > 1)
    {
        state.counters["before_rtf"] = audioSeconds / seconds (times[1]);
        state.counters["speedup"] = seconds (times[1]) / seconds (times[0]);
    }
    state.SetLabel (qv::CascadeBatch::targetName());
}

std::vector<int> spreadOver (int semitones, int count)
{
    std::vector<int> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back (rootNote - semitones + (int) std::lround (2.0 * semitones * i / (count - 1)));
    return notes;
}

void repitchSpread12 (benchmark::State& state)
{
    renderEverySide (state, { false, 1, spreadOver (12, 16), {} });
}
void repitchSpread24 (benchmark::State& state)
{
    renderEverySide (state, { false, 1, spreadOver (24, 16), {} });
}
void repitchPlus24 (benchmark::State& state)
{
    renderEverySide (state, { false, 1, std::vector<int> (16, rootNote + 24), {} });
}
void repitchStereoSpread12 (benchmark::State& state)
{
    renderEverySide (state, { false, 2, spreadOver (12, 16), {} });
}
void stretchSpread (benchmark::State& state)
{
    renderEverySide (state, { true, 1, spreadOver (12, 16), {} });
}
void stretchStereoSpread (benchmark::State& state)
{
    renderEverySide (state, { true, 2, spreadOver (12, 16), {} });
}
void fortyVoices (benchmark::State& state)
{
    renderEverySide (state, { false, 1, spreadOver (12, 16), spreadOver (12, 24) });
}
} // namespace

BENCHMARK (repitchSpread12)->Unit (benchmark::kMillisecond);
BENCHMARK (repitchSpread24)->Unit (benchmark::kMillisecond);
BENCHMARK (repitchPlus24)->Unit (benchmark::kMillisecond);
BENCHMARK (repitchStereoSpread12)->Unit (benchmark::kMillisecond);
BENCHMARK (stretchSpread)->Unit (benchmark::kMillisecond);
BENCHMARK (stretchStereoSpread)->Unit (benchmark::kMillisecond);
BENCHMARK (fortyVoices)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
