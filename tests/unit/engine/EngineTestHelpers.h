/*
 * Builds synthetic samples, turns a list of timed MIDI events into engine blocks and measures the
 * pitch of what comes out. A test fills a VoiceEngine with settings and a sample, then hands it to
 * renderEvents, which passes each event inside the rendered range to the block that contains it
 * and joins the blocks into one buffer. Event times are absolute samples from the start of that
 * render call, while the engine's own state carries over from one call to the next.
 */
#pragma once

// Samples, a block-wise renderer with sample-exact MIDI and pitch measurement for the engine tests.
#include "engine/VoiceEngine.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace qv::test
{
constexpr double engineRate = 48000.0;

inline std::shared_ptr<SampleData> makeSample (juce::AudioBuffer<float> audio, double sampleRate = engineRate)
{
    auto sample = std::make_shared<SampleData>();
    sample->buffer = std::move (audio);
    sample->sampleRate = sampleRate;
    sample->numChannels = (uint32_t) sample->buffer.getNumChannels();
    return sample;
}

inline std::shared_ptr<SampleData> makeConstantSample (int frames, float value = 1.0f, double sampleRate = engineRate)
{
    juce::AudioBuffer<float> audio (1, frames);
    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, value);
    return makeSample (std::move (audio), sampleRate);
}

inline std::shared_ptr<SampleData> makeSineSample (double hz, int frames, float amplitude = 0.5f,
                                                   double sampleRate = engineRate, int channels = 1)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, i, (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate)));
    return makeSample (std::move (audio), sampleRate);
}

/** Settings whose envelope is flat at 1 from the first sample, so the output reads velocity x source. */
inline EngineSettings flatSettings()
{
    EngineSettings s;
    s.attack = 0.0f;
    s.sustain = 1.0f;
    // In milliseconds, so 20 seconds: a released voice barely loses level within a short test and
    // still counts in a summed output.
    s.release = 20000.0f;
    return s;
}

struct TimedEvent
{
    int64_t at;
    juce::MidiMessage message;
};

inline TimedEvent noteOnAt (int64_t at, int note, int velocity = 127) { return { at, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) }; }
inline TimedEvent noteOffAt (int64_t at, int note) { return { at, juce::MidiMessage::noteOff (1, note) }; }
inline TimedEvent bendAt (int64_t at, int value) { return { at, juce::MidiMessage::pitchWheel (1, value) }; }
inline TimedEvent controllerAt (int64_t at, int cc) { return { at, juce::MidiMessage::controllerEvent (1, cc, 0) }; }

/** Renders `total` samples in blocks of `blockSize`, each event placed at its absolute sample.
    `beforeBlock` runs before every block with the block's first sample. */
inline juce::AudioBuffer<float> renderEvents (VoiceEngine& engine, const std::vector<TimedEvent>& events, int total,
                                              int blockSize = 512, int channels = 1,
                                              const std::function<void (int64_t)>& beforeBlock = {})
{
    juce::AudioBuffer<float> result (channels, total);
    juce::AudioBuffer<float> block (channels, blockSize);
    for (int64_t start = 0; start < total; start += blockSize)
    {
        // The last block is shortened to fit: 1400 samples in blocks of 512 render as 512, 512 and
        // 376.
        const int n = (int) std::min<int64_t> (blockSize, total - start);
        juce::MidiBuffer midi;
        // The half-open range gives an event on a boundary to one block only: with blocks of 512,
        // sample 1024 becomes offset 0 of the third block. Events at or after `total` are not
        // delivered.
        for (const auto& e : events)
            if (e.at >= start && e.at < start + n)
                midi.addEvent (e.message, (int) (e.at - start));
        // Runs before the render call, so a setting changed here already applies to this block.
        if (beforeBlock)
            beforeBlock (start);
        // Nothing is cleared here, so the block may still hold old samples, and the result shows
        // exactly what the engine leaves in it.
        block.setSize (channels, n, false, false, true);
        engine.renderNextBlock (block, midi);
        for (int c = 0; c < channels; ++c)
            result.copyFrom (c, (int) start, block, c, 0, n);
    }
    return result;
}

/** Mean frequency over [start, start + length) from interpolated upward zero crossings. */
inline double zeroCrossingFrequency (const float* x, int start, int length, double sampleRate)
{
    double first = -1.0, lastCrossing = -1.0;
    int crossings = 0;
    for (int i = start + 1; i < start + length; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Linear interpolation between the two samples: -0.25 followed by 0.75 puts the
            // crossing a quarter sample after i - 1. The condition above keeps the divisor from
            // being zero.
            const double at = (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            lastCrossing = at;
        }
    }
    // The first crossing only opens the measurement, so `crossings` counts whole periods. Fewer
    // than two crossings give 0.
    return crossings > 0 ? crossings * sampleRate / (lastCrossing - first) : 0.0;
}

inline double semitoneRatio (double semitones) { return std::pow (2.0, semitones / 12.0); }
} // namespace qv::test
