#pragma once

// Temporary folders and audio fixtures made inside tests.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace qv::test
{
/** A fresh folder under the system's temporary folder, deleted with its contents on destruction. */
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("qv-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), "", false))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const juce::File& get() const { return folder; }
    juce::File file (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;
};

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

/** Writes a buffer as a PCM WAV file; true on success. */
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits = 24)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    if (! static_cast<juce::FileOutputStream*> (stream.get())->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
} // namespace qv::test
