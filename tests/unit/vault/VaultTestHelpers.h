#pragma once

#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace qv::test
{
/** Points QUORVEL_VAULT_DIR at a fresh folder (not yet created) for the life of the object. */
class ScopedVaultFolder
{
public:
    juce::File vault() const { return root.file ("Vault"); }
    const TempFolder& scratch() const { return root; }

private:
    TempFolder root;
    ScopedEnvironment variable { "QUORVEL_VAULT_DIR", vault().getFullPathName() };
};

/** A WAV file read back whole. */
struct WavContents
{
    bool valid = false;
    double sampleRate = 0.0;
    int bits = 0;
    int channels = 0;
    juce::AudioBuffer<float> audio;

    int frames() const { return audio.getNumSamples(); }
};

inline WavContents readWav (const juce::File& file)
{
    WavContents result;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return result;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return result;

    result.valid = true;
    result.sampleRate = reader->sampleRate;
    result.bits = (int) reader->bitsPerSample;
    result.channels = (int) reader->numChannels;
    result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

/** The names of a folder's direct children, sorted. */
inline juce::StringArray childNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace qv::test
