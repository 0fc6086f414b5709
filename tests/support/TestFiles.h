#pragma once

// Temporary folders and audio fixtures made inside tests.
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace qv::test
{
/** A fresh folder under the system's temporary folder, deleted with its contents on destruction. */
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile (
                          "qv-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), "", false))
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

/** A sine tone as writeTone writes it: a 16-bit mono half second at 44.1 kHz unless told. */
struct Tone
{
    double hz = 440.0;
    int frames = 22050;
    double sampleRate = 44100.0;
    int channels = 1;
    int bits = 16;
};

/** Writes the tone (amplitude 0.5) as a WAV file, making its folder first; the test fails if the
    file cannot be written. */
inline juce::File writeTone (const juce::File& file, const Tone& tone = {})
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (writeWav (file, makeSine (tone.hz, tone.sampleRate, tone.frames, 0.5f, tone.channels), tone.sampleRate,
                           tone.bits))
        << file.getFullPathName();
    return file;
}
} // namespace qv::test
