#pragma once

// The Vault on disk: where it is, what it holds, and the one writer that turns audio into the
// Vault's WAV form (48 kHz, mono or stereo, 16 or 24-bit PCM). Any thread but the audio thread:
// printing runs on the message thread, filing takes on the Vault IO thread.
#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace qv
{
/** The Vault's output format and the scale of printed kits; saved with the host state. */
struct VaultSettings
{
    bool stereo = true; // false: one channel, left and right mixed
    int bits = 16;      // 24 when above 23, else 16
    int kitScale = 0;   // 0 minor, 1 major, 2 chromatic
};

/** One entry of the Vault folder: a WAV file (name without extension) or a printed kit folder. */
struct TakeInfo
{
    juce::String name;
    bool isFolder = false;
};

/** The rate of every file the Vault writes. */
inline constexpr double vaultSampleRate = 48000.0;

/** QUORVEL_VAULT_DIR when set, else the music folder + "Velmira" + "Quorvel Vault". Not created. */
juce::File getVaultDirectory();

/** Rebuilds the list from the Vault folder's direct children: WAV files and folders holding WAV
    files; names starting with "." or containing ".tmp" are skipped. A missing folder lists nothing. */
void listTakes (std::vector<TakeInfo>& list);
/** The same for a given folder. */
void listTakes (const juce::File& vaultFolder, std::vector<TakeInfo>& list);

/** One more than the largest take number in the list (the digits after a file name's last " TAKE "),
    1 when there is none. */
int nextTakeNumber (const std::vector<TakeInfo>& list);

/** base + " TAKE " + the number with at least three digits + ".wav". */
juce::String makeTakeFileName (const juce::String& baseName, int number);

/** The name a recording keeps when it could not be converted: base + " TAKE " + number + " UNCONVERTED.wav". */
juce::String makeUnconvertedTakeFileName (const juce::String& baseName, int number);

/** Held while a new take file's name is chosen and the file put in place, so that instances of one
    process filing takes at the same moment never choose the same name. */
juce::CriticalSection& getTakeNamingLock();

/** Moves a recording that is not in the Vault's format into the folder as take number, under the
    unconverted name (a free variant of it); the file it ends up as (the recording itself when the
    move failed). */
juce::File keepUnconvertedTake (const juce::File& recording, const juce::File& vaultFolder,
                                const juce::String& baseName, int number);

/** Moves every temporary take file in the folder that no running instance claims (what a crash
    leaves behind) into the Vault as a numbered unconverted take; the paths of the files kept. */
juce::StringArray recoverLeftoverTakes (const juce::File& vaultFolder, const juce::String& baseName);

/** Converts a recorded temporary take into a Vault WAV at the destination; error text or "". A take
    cut off before it could fade out gets its fade-out over its last fadeOutFrames frames. */
juce::String transcodeTake (const juce::File& destination, const juce::File& take, const VaultSettings& settings,
                            int fadeOutFrames = 0);

/** Resamples numSamples frames of the source (at sourceSampleRate) to 48 kHz and writes them in the
    Vault's channel count and bit depth, replacing the destination. Error text or ""; a failed
    write leaves no file behind. */
juce::String writeVaultWav (const juce::File& destination, juce::PositionableAudioSource& source, int numSamples,
                            int numChannels, double sourceSampleRate, const VaultSettings& settings);

/** The same with the WAV format handed in (tests give one that cannot make writers). */
juce::String writeVaultWav (const juce::File& destination, juce::PositionableAudioSource& source, int numSamples,
                            int numChannels, double sourceSampleRate, const VaultSettings& settings,
                            juce::AudioFormat& wavFormat);

/** Copies the first numSamples frames into the Vault's channel count: one channel gets (L + R) / 2
    (L itself from a mono source), two channels get L and R (L twice from a mono source). */
void mapToVaultChannels (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int numSamples,
                         int sourceChannels, int destinationChannels);
} // namespace qv
