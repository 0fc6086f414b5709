#pragma once

// Sample records made in memory for the unit tests, as the decoder would hand them over.
#include "TestSignals.h"

#include "engine/SampleData.h"

#include <memory>

namespace qv::test
{
/** A record holding the audio, with its overview, as a decoded sample would. */
inline SampleData makeSampleData (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    SampleData sample;
    sample.buffer = audio;
    sample.sampleRate = sampleRate;
    sample.numChannels = (uint32_t) audio.getNumChannels();
    sample.overview = computePeaks (audio);
    return sample;
}

inline std::shared_ptr<SampleData> makeSample (const juce::AudioBuffer<float>& audio, double sampleRate = 48000.0)
{
    return std::make_shared<SampleData> (makeSampleData (audio, sampleRate));
}

inline std::shared_ptr<SampleData> makeConstantSample (int frames, float value = 1.0f, double sampleRate = 48000.0)
{
    return makeSample (constantAudio (frames, value), sampleRate);
}

inline std::shared_ptr<SampleData> makeSineSample (double hz, int frames, float amplitude = 0.5f,
                                                   double sampleRate = 48000.0, int channels = 1)
{
    return makeSample (makeSine (hz, sampleRate, frames, amplitude, channels), sampleRate);
}
} // namespace qv::test
