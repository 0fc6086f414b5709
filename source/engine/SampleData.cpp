#include "engine/SampleData.h"

#include "engine/AudioFileReader.h"
#include "platform/FileReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <new>

namespace qv
{
namespace
{
/** NaN and infinities (all exponent bits set) in frames [first, first + count) become 0, done on
    the bits so the loop stays branch-free and vectorises; then every value is limited to
    +-maxSampleMagnitude. */
void cleanSamples (juce::AudioBuffer<float>& buffer, int first, int count) noexcept
{
    constexpr uint32_t exponentBits = 0x7f800000u;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch, first);

        for (int i = 0; i < count; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, data + i, sizeof (bits));
            bits &= (bits & exponentBits) == exponentBits ? 0u : ~0u;
            std::memcpy (data + i, &bits, sizeof (bits));
        }

        juce::FloatVectorOperations::clip (data, data, -maxSampleMagnitude, maxSampleMagnitude, count);
    }
}

/** Reads the first frames of the file into the buffer, cleaning each chunk while it is still in
    the cache. Gives the frames the file held (fewer than the buffer's when it ends early), or -1
    when the reader fails. */
int readAndClean (AudioFileReader& reader, juce::AudioBuffer<float>& buffer)
{
    constexpr int chunkFrames = 32768;
    const int frames = buffer.getNumSamples();

    for (int first = 0; first < frames; first += chunkFrames)
    {
        const int count = juce::jmin (chunkFrames, frames - first);
        const int held = reader.read (buffer, first, count);

        if (held < 0)
            return -1;

        cleanSamples (buffer, first, held);

        if (held < count)
            return first + held;
    }

    return frames;
}

/** Frames [first, first + count) of the channel mean, summed in channel order. */
void channelMean (const juce::AudioBuffer<float>& buffer, juce::int64 first, int count, float* mean) noexcept
{
    const int numChannels = buffer.getNumChannels();
    // Channel 0 is copied rather than added, so mean needs no clearing, but the buffer must have
    // at least one channel.
    juce::FloatVectorOperations::copy (mean, buffer.getReadPointer (0, (int) first), count);

    for (int ch = 1; ch < numChannels; ++ch)
        juce::FloatVectorOperations::add (mean, buffer.getReadPointer (ch, (int) first), count);

    if (numChannels > 1)
        juce::FloatVectorOperations::multiply (mean, 1.0f / (float) numChannels, count);
}

std::shared_ptr<SampleData> readSample (AudioFileReader& source, const juce::File& file, juce::String& error)
{
    const auto& reader = source.get();
    const auto frames = (int) juce::jmin (source.getMaxFrames(), (juce::int64) maxSampleFrames);
    const auto channels = (int) juce::jmin (reader.numChannels, (unsigned int) maxSampleChannels);
    const auto empty = "Empty audio file: " + file.getFileName();

    if (frames < 1 || channels < 1)
    {
        error = empty;
        return {};
    }

    auto sample = std::make_shared<SampleData>();
    sample->buffer.setSize (channels, frames);
    const auto held = readAndClean (source, sample->buffer);

    if (held < 0)
    {
        error = "Failed reading audio data from: " + file.getFileName();
        return {};
    }

    if (held < 1)
    {
        error = empty;
        return {};
    }

    // A file cut short keeps what it holds, without the memory its header promised.
    if (held < frames)
        sample->buffer.setSize (channels, held, true, false, false);

    sample->sampleRate = reader.sampleRate > 0.0 ? reader.sampleRate : 44100.0;
    sample->bitsPerSample = reader.bitsPerSample;
    sample->numChannels = reader.numChannels;
    sample->name = file.getFileNameWithoutExtension();
    sample->path = file.getFullPathName();
    sample->rootNote = 60;
    sample->overview = computePeaks (sample->buffer);
    return sample;
}
} // namespace

std::shared_ptr<SampleData> decodeAudioFile (juce::AudioFormatManager& formats, const juce::File& file, juce::String& error)
{
    error.clear();

    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
    {
        error = "File not found: " + file.getFullPathName();
        return {};
    }

    if (! platform::isRegularFile (file))
    {
        error = "Not a regular file: " + file.getFullPathName();
        return {};
    }

    // A file too large for memory (or a decoder that runs out of it) is a load error like any other.
    try
    {
        AudioFileReader reader (formats, file);

        if (! reader.isValid())
        {
            error = "Unsupported or unreadable audio file: " + file.getFileName();
            return {};
        }

        return readSample (reader, file, error);
    }
    catch (const std::bad_alloc&)
    {
        error = "Not enough memory to load: " + file.getFileName();
        return {};
    }
}

std::vector<float> computePeaks (const juce::AudioBuffer<float>& buffer)
{
    // The result has 2048 values even for an empty buffer, which yields all zeros.
    std::vector<float> peaks ((size_t) overviewBuckets * 2, 0.0f);
    const auto n = (juce::int64) buffer.getNumSamples();

    if (n < 1 || buffer.getNumChannels() < 1)
        return peaks;

    constexpr int chunkFrames = 4096;
    std::vector<float> mean (chunkFrames);

    // The 64-bit index matters: at the longest sample, 1023 * 23040000 is far beyond the int
    // range.
    for (juce::int64 b = 0; b < overviewBuckets; ++b)
    {
        const auto first = (b * n) / overviewBuckets;
        // Short samples share frames between buckets. With 100 frames, bucket 5 would run from 0
        // to 0, so its end is raised to 1 and it covers frame 0.
        const auto last = juce::jmin (n, juce::jmax (first + 1, ((b + 1) * n) / overviewBuckets));
        // Starting from zero makes every pair include the zero line: a bucket with values from 0.2
        // to 0.5 gives (0, 0.5).
        float lowest = 0.0f, highest = 0.0f;

        // Chunks bound the scratch buffer whatever the sample length; the longest sample has 22500
        // frames per bucket, read as five chunks of 4096 and one of 2020.
        for (auto chunk = first; chunk < last; chunk += chunkFrames)
        {
            const auto count = (int) juce::jmin ((juce::int64) chunkFrames, last - chunk);
            channelMean (buffer, chunk, count, mean.data());
            const auto range = juce::FloatVectorOperations::findMinAndMax (mean.data(), count);
            lowest = juce::jmin (lowest, range.getStart());
            highest = juce::jmax (highest, range.getEnd());
        }

        peaks[(size_t) (2 * b)] = lowest;
        peaks[(size_t) (2 * b + 1)] = highest;
    }

    return peaks;
}
} // namespace qv
