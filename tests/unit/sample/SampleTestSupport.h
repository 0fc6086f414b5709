#pragma once

// Fixtures for the sample tests: audio files in every format JUCE can write, and a synthetic
// format whose reader generates its signal, so limits and read failures can be tested without
// writing gigabytes or relying on a broken codec.
#include "AudioMeasure.h"
#include "TestFiles.h"
#include "TestSamples.h"

#include "engine/SampleData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <functional>
#include <new>

namespace qv::test
{
/** Writes a buffer with the given format's writer; true on success. */
inline bool writeAudioFile (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                            double sampleRate, int bits, int qualityIndex = 0)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, qualityIndex));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

inline juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

inline bool writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.deleteFile();
    return file.replaceWithData (data, size);
}

/** What a synthetic file claims and contains. */
struct SyntheticSignal
{
    enum class Failure
    {
        none,
        readReportsFailure,
        outOfMemory
    };

    int channels = 1;
    juce::int64 frames = 0;
    double sampleRate = 44100.0;
    unsigned int bitsPerSample = 32;
    Failure failure = Failure::none;
    /** Value of one channel at one of the marked frames; every other frame is zero. */
    std::function<float (int channel, juce::int64 frame)> valueAt;
    std::vector<juce::int64> markedFrames;
};

class SyntheticReader final : public juce::AudioFormatReader
{
public:
    SyntheticReader (juce::InputStream* stream, const SyntheticSignal& signalToUse,
                     std::function<void()> beforeReadToUse = {})
        : juce::AudioFormatReader (stream, "Synthetic"), signal (signalToUse), beforeRead (std::move (beforeReadToUse))
    {
        sampleRate = signal.sampleRate;
        bitsPerSample = signal.bitsPerSample;
        lengthInSamples = signal.frames;
        numChannels = (unsigned int) signal.channels;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (beforeRead)
            beforeRead();

        if (signal.failure == SyntheticSignal::Failure::readReportsFailure)
            return false;

        if (signal.failure == SyntheticSignal::Failure::outOfMemory)
            throw std::bad_alloc();

        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            if (destChannels[ch] == nullptr)
                continue;

            auto* out = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer;
            std::memset (out, 0, sizeof (float) * (size_t) numSamples);

            for (auto frame : signal.markedFrames)
                if (frame >= startSampleInFile && frame < startSampleInFile + numSamples && frame < signal.frames)
                    out[frame - startSampleInFile] = signal.valueAt (ch, frame);
        }

        return true;
    }

private:
    SyntheticSignal signal;
    std::function<void()> beforeRead;
};

/** Claims files with its extension (".qvsynth" unless told); every reader yields its signal. */
class SyntheticFormat final : public juce::AudioFormat
{
public:
    explicit SyntheticFormat (SyntheticSignal signalToUse, const juce::String& extension = ".qvsynth")
        : juce::AudioFormat ("Synthetic " + extension, extension), signal (std::move (signalToUse))
    {}

    using juce::AudioFormat::createWriterFor;

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    /** Called on the decoding thread before every read of its readers; a test may hold a decode there. */
    std::function<void()> beforeRead;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool) override
    {
        return new SyntheticReader (stream, signal, beforeRead);
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    SyntheticSignal signal;
};
} // namespace qv::test
