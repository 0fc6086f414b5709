// Real-time factor of the voice engine: audio seconds rendered per CPU second on one core at
// 48 kHz in 256-sample blocks on a looping sample, through the one-voice-at-a-time reference and
// the batched render. Both engines get the same notes and render alternate blocks in the same loop,
// so their ratio (batched_x = reference time / batched time) holds on a busy machine too.
//   16 voices repitch spread over +-12 semitones (the chord) and over +-24; 16 voices at +24;
//   16 voices stretch over +-12; 40 voices: 24 new notes at every block over 16 held ones, so
//   the pool fills with voices fading out after a steal.
//   Goals: batched_x >= 2.5 repitch, >= 1.5 stretch; batched 60x real time on the chord, 20x stretch.
#include "engine/CascadeBatch.h"
#include "engine/VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
constexpr double outputRate = 48000.0;
constexpr int blockSize = 256;
constexpr int rootNote = 60;

using Clock = std::chrono::steady_clock;

std::shared_ptr<qv::SampleData> makeLoopingSample()
{
    // Four seconds of a few harmonics, looped over nearly its whole length.
    const int frames = 4 * 48000;
    auto sample = std::make_shared<qv::SampleData>();
    sample->buffer.setSize (1, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / 48000.0;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin (juce::MathConstants<double>::twoPi * 220.0 * h * t) / h;
        sample->buffer.setSample (0, i, (float) (0.3 * v));
    }
    sample->sampleRate = 48000.0;
    sample->hasLoop = true;
    sample->loopStart = 1000;
    sample->loopEnd = frames - 1000;
    return sample;
}

struct RenderCase
{
    bool stretch;
    std::vector<int> notes; // held from the first block
    std::vector<int> storm; // played anew at the start of every block
};

std::unique_ptr<qv::VoiceEngine> makeEngine (const RenderCase& c, qv::VoiceEngine::RenderPath path,
                                             const std::shared_ptr<qv::SampleData>& sample)
{
    auto engine = std::make_unique<qv::VoiceEngine>();
    engine->prepare (outputRate, blockSize);
    engine->setRenderPath (path);
    engine->rootNote = rootNote;
    engine->settings.voices = 16;
    engine->settings.release = 20000.0f;
    engine->settings.stretch = c.stretch;
    engine->setSample (sample);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer notesOn;
    for (const int note : c.notes)
        notesOn.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    const juce::MidiBuffer none;
    engine->renderNextBlock (block, notesOn);
    for (int i = 0; i < 40; ++i)
        engine->renderNextBlock (block, none);
    return engine;
}

void renderBothPaths (benchmark::State& state, const RenderCase& c)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto sample = makeLoopingSample();
    auto reference = makeEngine (c, qv::VoiceEngine::RenderPath::scalarReference, sample);
    auto batched = makeEngine (c, qv::VoiceEngine::RenderPath::batched, sample);

    juce::MidiBuffer midi;
    for (size_t i = 0; i < c.storm.size(); ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, c.storm[i], (juce::uint8) 100), 0);

    juce::AudioBuffer<float> block (2, blockSize);
    Clock::duration referenceTime {}, batchedTime {};
    int64_t blocks = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        reference->renderNextBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0)[blockSize - 1]);
        const auto between = Clock::now();
        batched->renderNextBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0)[blockSize - 1]);
        const auto end = Clock::now();
        referenceTime += between - start;
        batchedTime += end - between;
        ++blocks;
    }

    if (c.storm.empty()
        && (reference->activeVoiceCount.load() != (int) c.notes.size()
            || batched->activeVoiceCount.load() != (int) c.notes.size()))
        state.SkipWithError ("voices ended during the run");

    const double audioSeconds = (double) blocks * blockSize / outputRate;
    const auto seconds = [] (Clock::duration d) { return std::chrono::duration<double> (d).count(); };
    state.counters["reference_rtf"] = audioSeconds / juce::jmax (seconds (referenceTime), 1.0e-9);
    state.counters["batched_rtf"] = audioSeconds / juce::jmax (seconds (batchedTime), 1.0e-9);
    state.counters["batched_x"] = seconds (referenceTime) / juce::jmax (seconds (batchedTime), 1.0e-9);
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
    renderBothPaths (state, { false, spreadOver (12, 16), {} });
}
void repitchSpread24 (benchmark::State& state)
{
    renderBothPaths (state, { false, spreadOver (24, 16), {} });
}
void repitchPlus24 (benchmark::State& state)
{
    renderBothPaths (state, { false, std::vector<int> (16, rootNote + 24), {} });
}
void stretchSpread (benchmark::State& state)
{
    renderBothPaths (state, { true, spreadOver (12, 16), {} });
}
void fortyVoices (benchmark::State& state)
{
    renderBothPaths (state, { false, spreadOver (12, 16), spreadOver (12, 24) });
}
} // namespace

BENCHMARK (repitchSpread12)->Unit (benchmark::kMillisecond);
BENCHMARK (repitchSpread24)->Unit (benchmark::kMillisecond);
BENCHMARK (repitchPlus24)->Unit (benchmark::kMillisecond);
BENCHMARK (stretchSpread)->Unit (benchmark::kMillisecond);
BENCHMARK (fortyVoices)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
