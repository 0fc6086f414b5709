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

/** A canonical 44-byte WAV header (PCM, or IEEE float when bits is 32 and isFloat) claiming
    dataBytes of audio, followed by whatever data is given: a header may promise more than the
    file holds. */
inline juce::MemoryBlock wavFile (int channels, int sampleRate, int bits, bool isFloat, juce::uint32 dataBytes,
                                  const void* data = nullptr, size_t dataSize = 0)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = channels * bits / 8;
    out.write ("RIFF", 4);
    const auto riffSize = 36 + (juce::uint64) dataBytes;
    out.writeInt ((int) (juce::uint32) (riffSize > 0xffffffffu ? 0xffffffffu : riffSize));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) (isFloat ? 3 : 1));
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    if (data != nullptr)
        out.write (data, dataSize);
    return out.getMemoryBlock();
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
