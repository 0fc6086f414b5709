#pragma once

#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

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

/** Makes the process's file writes fail beyond a size, as a full disk does. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

/** Overwrites the lengths in a WAV file's header (RIFF size and data size) to claim dataBytes of
    audio, whatever the file holds, as a crash or a full disk leaves them. */
inline bool setWavLengths (const juce::File& file, juce::uint32 dataBytes)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    const auto* text = static_cast<const char*> (bytes.getData());
    for (size_t i = 12; i + 8 <= bytes.getSize() && i < 4096; ++i)
    {
        if (std::memcmp (text + i, "data", 4) != 0)
            continue;
        juce::FileOutputStream out (file);
        out.setPosition (4);
        out.writeInt ((int) (i + dataBytes));
        out.setPosition ((juce::int64) i + 4);
        out.writeInt ((int) dataBytes);
        out.flush();
        return out.getStatus().wasOk();
    }
    return false;
}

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
