#pragma once

// A block-wise renderer with sample-exact MIDI for the engine tests; samples and measurements come
// from the shared support.
#include "AudioMeasure.h"
#include "TestSamples.h"

#include "engine/VoiceEngine.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace qv::test
{
constexpr double engineRate = 48000.0;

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

inline TimedEvent noteOnAt (int64_t at, int note, int velocity = 127)
{
    return { at, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) };
}
inline TimedEvent noteOffAt (int64_t at, int note)
{
    return { at, juce::MidiMessage::noteOff (1, note) };
}
inline TimedEvent bendAt (int64_t at, int value)
{
    return { at, juce::MidiMessage::pitchWheel (1, value) };
}
inline TimedEvent controllerAt (int64_t at, int cc)
{
    return { at, juce::MidiMessage::controllerEvent (1, cc, 0) };
}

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

/** FNV-1a over the bits of float values: two outputs hash the same only if they are the same to the
    bit (short of a collision). */
struct BitHash
{
    uint64_t value = 1469598103934665603ull;

    void add (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        for (int b = 0; b < 4; ++b)
        {
            value ^= (bits >> (8 * b)) & 0xFFu;
            value *= 1099511628211ull;
        }
    }

    /** Every channel in turn. */
    void add (const juce::AudioBuffer<float>& audio) noexcept
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                add (audio.getSample (c, i));
    }
};

inline uint64_t bitHashOf (const juce::AudioBuffer<float>& audio) noexcept
{
    BitHash hash;
    hash.add (audio);
    return hash.value;
}

inline double semitoneRatio (double semitones)
{
    return std::pow (2.0, semitones / 12.0);
}
} // namespace qv::test
