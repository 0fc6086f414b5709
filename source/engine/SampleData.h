#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace juce
{
class AudioFormatManager;
}

namespace qv
{
/** One decoded sample. Never changed once published: every edit builds a new copy, which is what
    lets the audio thread read it without a lock. Shared through std::shared_ptr. */
struct SampleData
{
    juce::AudioBuffer<float> buffer; // 1 or 2 channels, every value finite and within +-maxSampleMagnitude
    double sampleRate = 44100.0;
    juce::String name;
    juce::String path;
    uint32_t bitsPerSample = 0;
    uint32_t numChannels = 0; // channels of the file itself, before the cap to 2
    int32_t rootNote = 60;
    bool hasLoop = false; // playback copies only
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    std::vector<float> overview; // 1024 (min, max) pairs
};

/** Longest sample kept: 480 seconds at 48 kHz. */
constexpr int maxSampleFrames = 23040000;

/** Largest magnitude a decoded value keeps (2^24, +144 dBFS); larger ones are limited to it.
    Float files hold about +-1, and some editors write floats scaled to the 24-bit integer range
    (+-8,388,608): all of that stays untouched. Below this bound the engine's sums and gains stay
    far from the float range at every setting, while values near it (3e38) overflow there. */
constexpr float maxSampleMagnitude = 16777216.0f;
constexpr int maxSampleChannels = 2;
constexpr int overviewBuckets = 1024;

/** Decodes an audio file into a new record (capped, cleaned, with its overview), or gives an empty
    pointer and the reason in error. Only a regular file is read, and only the frames it holds.
    Never throws; running out of memory is an error too.
    Message thread (it reads the file and allocates). */
std::shared_ptr<SampleData> decodeAudioFile (juce::AudioFormatManager& formats, const juce::File& file,
                                             juce::String& error);

/** The 1024 (minimum, maximum) pairs of the channel mean, each bucket covering at least one frame.
    Any thread but the audio thread (it allocates). */
std::vector<float> computePeaks (const juce::AudioBuffer<float>& buffer);
} // namespace qv
