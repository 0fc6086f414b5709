#pragma once

// Test signals made in memory: tones and constants. Builds for the host tests too, so it names
// none of the program's classes.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace qv::test
{
/** A sine of the given frequency and amplitude in every channel. */
inline juce::AudioBuffer<float> makeSine (double hz, double sampleRate, int frames, float amplitude = 0.5f, int channels = 1)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto v = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate));
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, v);
    }
    return buffer;
}

/** The same value in every frame of every channel. */
inline juce::AudioBuffer<float> constantAudio (int frames, float value, int channels = 1)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), value, frames);
    return audio;
}

/** A sine that holds, then decays exponentially to -60 dB and is silent from silentAtSeconds. */
inline juce::AudioBuffer<float> makeDecayingTone (double hz, double sampleRate, int frames, double holdSeconds,
                                                  double silentAtSeconds, float amplitude = 0.5f)
{
    auto buffer = makeSine (hz, sampleRate, frames, amplitude, 1);

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;

        if (t >= silentAtSeconds)
            buffer.setSample (0, i, 0.0f);
        else if (t > holdSeconds)
            buffer.setSample (0, i,
                              buffer.getSample (0, i)
                                  * (float) std::pow (0.001, (t - holdSeconds) / (silentAtSeconds - holdSeconds)));
    }

    return buffer;
}
} // namespace qv::test
