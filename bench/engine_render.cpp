// Real-time factor of the voice engine: audio seconds rendered per CPU second on one core at
// 48 kHz in 256-sample blocks, 16 voices held on a looping sample.
//   repitch spread over +-12 semitones: goal 40x; repitch at +24: goal 10x; stretch: goal 15x.
#include "engine/VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double outputRate = 48000.0;
constexpr int blockSize = 256;
constexpr int rootNote = 60;

// Builds a mono sample whose six partials fall off as 1/h. Their peaks sum to at most 2.45, so the
// 0.3 gain keeps the signal under 0.74. The loop runs from frame 1000 to 191000, which lets a held
// note sound indefinitely.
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

void renderHeldVoices (benchmark::State& state, bool stretch, const std::vector<int>& notes)
{
    const juce::ScopedNoDenormals noDenormals;
    qv::VoiceEngine engine;
    engine.prepare (outputRate, blockSize);
    engine.rootNote = rootNote;
    engine.settings.voices = 16;
    engine.settings.release = 20000.0f;
    engine.settings.stretch = stretch;
    engine.setSample (makeLoopingSample());

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer notesOn;
    // All note-ons sit at position 0, so every voice starts in the same block. No note-off
    // follows.
    for (const int note : notes)
        notesOn.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    const juce::MidiBuffer none;
    engine.renderNextBlock (block, notesOn);
    // With the block above, 41 blocks (10,496 frames, about 0.22 s) pass untimed, which keeps the
    // note starts out of the measurement.
    for (int i = 0; i < 40; ++i)
        engine.renderNextBlock (block, none);

    for (auto _ : state)
    {
        engine.renderNextBlock (block, none);
        benchmark::DoNotOptimize (block.getReadPointer (0)[blockSize - 1]);
    }

    // Fewer sounding voices would make the engine look faster, so a run that lost one is reported
    // as an error instead of a figure.
    if (engine.activeVoiceCount.load() != (int) notes.size())
        state.SkipWithError ("voices ended during the run");
    // kIsRate divides the rendered audio seconds by the CPU time: 1000 iterations are 5.33 s of
    // audio, so 0.1 s of CPU gives about 53x.
    state.counters["realtime_factor"] =
        benchmark::Counter ((double) state.iterations() * blockSize / outputRate, benchmark::Counter::kIsRate);
}

std::vector<int> spreadOverTwelve()
{
    std::vector<int> notes;
    // Steps of 1.6 semitones round to distinct notes: 48, 50, 51 and so on up to 72.
    for (int i = 0; i < 16; ++i)
        notes.push_back (rootNote - 12 + (int) std::lround (24.0 * i / 15.0));
    return notes;
}

void repitchSpread (benchmark::State& state) { renderHeldVoices (state, false, spreadOverTwelve()); }
// Sixteen note-ons of the same note, 84; the voice check fails the run unless each one holds its
// own voice.
void repitchPlus24 (benchmark::State& state) { renderHeldVoices (state, false, std::vector<int> (16, rootNote + 24)); }
void stretchSpread (benchmark::State& state) { renderHeldVoices (state, true, spreadOverTwelve()); }
} // namespace

BENCHMARK (repitchSpread)->Unit (benchmark::kMillisecond);
BENCHMARK (repitchPlus24)->Unit (benchmark::kMillisecond);
BENCHMARK (stretchSpread)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
