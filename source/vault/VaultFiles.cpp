/*
 * Lists the Vault folder, numbers and names takes, rescues leftover recordings and converts audio
 * to the Vault's WAV form. A take number is one above the largest listed, so listing, choosing and
 * moving belong under one naming lock, which the rescue path enters a second time on the same
 * thread. Conversion is a pull chain: transcodeTake opens the recording and wraps it in a fade,
 * then writeVaultWav draws blocks through a resampler, maps channels, rounds to integers and
 * writes. Conversion errors come back as text, success as an empty string.
 */
#include "vault/VaultFiles.h"

#include "vault/VaultRecorder.h"
#include "platform/Platform.h"
#include "vault/WavLengths.h"

#include <cmath>

namespace qv
{
namespace
{
// Frames per pass of the conversion loop. The resampler is prepared for this size and both audio
// buffers hold exactly this many, so a pass must not ask for more.
constexpr int blockSize = 512;
constexpr int outputStreamBufferBytes = 32768;
// The largest nine-digit number, which still fits an int; nextTakeNumber relies on that when it
// narrows its result.
constexpr int maxTakeNumber = 999999999;

bool isWavFile (const juce::File& file)
{
    // The comparison ignores case, so "KICK.WAV" counts as well.
    return file.hasFileExtension ("wav");
}

bool folderHoldsWavFiles (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (isWavFile (entry.getFile()))
            return true;
    return false;
}

/** Converts with the power-of-two scale that the WAV reader uses, so integer samples read as floats
    come back as the very same integers. */
bool writeAsIntegers (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& audio, int numSamples, int bits,
                      std::vector<int>& scratch)
{
    const int channels = audio.getNumChannels();
    const int fullScale = 1 << (bits - 1);
    // JUCE writers expect samples in the top bits of a 32-bit int. For 16 bits fullScale is 32768
    // and this factor 65536, so 0.5 becomes 16384 and is stored as 1073741824.
    const int toInt32 = 1 << (32 - bits);
    const auto scale = (double) fullScale;

    scratch.resize ((size_t) (channels * numSamples));
    // Room for two channels and the null pointer that ends the list for the writer.
    const int* channelData[3] = {};

    for (int c = 0; c < channels; ++c)
    {
        const auto* in = audio.getReadPointer (c);
        auto* out = scratch.data() + (size_t) (c * numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto value = juce::roundToInt (juce::jlimit (-1.0, 1.0, (double) in[i]) * scale);
            // Positive full scale has no integer of its own: at 16 bits 1.0 rounds to 32768 and is
            // held to 32767, while -1.0 stays -32768. Without the limit the multiplication would
            // overflow.
            out[i] = juce::jlimit (-fullScale, fullScale - 1, value) * toInt32;
        }
        channelData[c] = out;
    }

    return writer.write (channelData, numSamples);
}

/** Reads a source with its last frames faded out, as a requested stop fades a take while recording. */
class FadedTailSource : public juce::PositionableAudioSource
{
public:
    FadedTailSource (juce::PositionableAudioSource& s, juce::int64 sourceLength, int frames)
        : source (s), length (sourceLength), fadeFrames (frames)
    {}

    void prepareToPlay (int samplesPerBlock, double rate) override { source.prepareToPlay (samplesPerBlock, rate); }
    void releaseResources() override { source.releaseResources(); }

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // Taken before the pull, which moves the source's position on to the next block.
        const auto start = source.getNextReadPosition();
        source.getNextAudioBlock (info);

        for (int i = 0; i < info.numSamples; ++i)
        {
            // The gain depends on the frame's absolute position, so the fade comes out the same
            // however the resampler divides its reads.
            const auto gain = VaultRecorder::fadeOutGain (start + i, length, fadeFrames);
            if (gain < 1.0f)
                for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                    info.buffer->getWritePointer (c, info.startSample)[i] *= gain;
        }
    }

    void setNextReadPosition (juce::int64 position) override { source.setNextReadPosition (position); }
    juce::int64 getNextReadPosition() const override { return source.getNextReadPosition(); }
    juce::int64 getTotalLength() const override { return source.getTotalLength(); }
    bool isLooping() const override { return false; }

private:
    juce::PositionableAudioSource& source;
    juce::int64 length;
    int fadeFrames;
};
} // namespace

juce::File getVaultDirectory()
{
    return platform::getPathFromEnvironment (
        "QUORVEL_VAULT_DIR", platform::getMusicDirectory().getChildFile ("Velmira").getChildFile ("Quorvel Vault"));
}

void listTakes (std::vector<TakeInfo>& list)
{
    listTakes (getVaultDirectory(), list);
}

void listTakes (const juce::File& folder, std::vector<TakeInfo>& list)
{
    // Cleared before the folder check, so a missing folder leaves an empty list and not the
    // previous one.
    list.clear();
    if (! platform::isExistingDirectory (folder))
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& child = entry.getFile();
        const auto name = child.getFileName();
        if (name.startsWith (".") || name.containsIgnoreCase (".tmp"))
            continue;

        if (entry.isDirectory())
        {
            if (folderHoldsWavFiles (child))
                list.push_back ({ name, true });
        }
        else if (isWavFile (child))
        {
            list.push_back ({ child.getFileNameWithoutExtension(), false });
        }
    }
}

int nextTakeNumber (const std::vector<TakeInfo>& list)
{
    static const juce::String marker (" TAKE ");
    juce::int64 largest = 0;

    for (const auto& entry : list)
    {
        // Kit folders don't take part in the numbering, even when their name contains the marker.
        if (entry.isFolder || ! entry.name.contains (marker))
            continue;

        // "KICK TAKE 007 UNCONVERTED" leaves "007 UNCONVERTED", then "007", which counts as 7.
        // With no digits after the marker the text is empty and counts as 0.
        const auto digits = entry.name.fromLastOccurrenceOf (marker, false, false).initialSectionContainingOnly ("0123456789");
        // More digits than an int holds would wrap; such a name only caps the count.
        const auto number = digits.length() > 9 ? (juce::int64) maxTakeNumber : digits.getLargeIntValue();
        largest = juce::jmax (largest, number);
    }

    // Lowering the largest by one before adding keeps the result at or below maxTakeNumber. At
    // that ceiling the number repeats, and telling files apart falls to getNonexistentSibling
    // where the name is used.
    return (int) juce::jmin<juce::int64> (largest, maxTakeNumber - 1) + 1;
}

juce::String makeTakeFileName (const juce::String& baseName, int number)
{
    return baseName + " TAKE " + juce::String (number).paddedLeft ('0', 3) + ".wav";
}

juce::String makeUnconvertedTakeFileName (const juce::String& baseName, int number)
{
    // "KICK TAKE 007.wav" becomes "KICK TAKE 007 UNCONVERTED.wav". The digits still follow the
    // marker directly, so nextTakeNumber counts unconverted takes too.
    return makeTakeFileName (baseName, number).upToLastOccurrenceOf (".wav", false, false) + " UNCONVERTED.wav";
}

juce::CriticalSection& getTakeNamingLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::File keepUnconvertedTake (const juce::File& recording, const juce::File& vaultFolder,
                                const juce::String& baseName, int number)
{
    // moveFileTo replaces what is in its way: the free name is chosen and taken under the lock.
    const juce::ScopedLock naming (getTakeNamingLock());
    const auto kept = vaultFolder.getChildFile (makeUnconvertedTakeFileName (baseName, number)).getNonexistentSibling (true);
    // A failed move returns the recording's own path, which is how recoverLeftoverTakes recognises
    // it.
    return recording.moveFileTo (kept) ? kept : recording;
}

juce::StringArray recoverLeftoverTakes (const juce::File& vaultFolder, const juce::String& baseName)
{
    juce::StringArray kept;
    if (! platform::isExistingDirectory (vaultFolder))
        return kept;

    // Collected first, because the loop below moves files out from under a walk of the same
    // folder. Sorting then makes the numbering follow the file names and not the directory's
    // order.
    juce::Array<juce::File> leftovers;
    for (const auto& entry : juce::RangedDirectoryIterator (vaultFolder, false, "*", juce::File::findFiles))
        if (VaultRecorder::isTemporaryTakeName (entry.getFile().getFileName())
            && platform::isExistingFile (entry.getFile()))
            leftovers.add (entry.getFile());
    leftovers.sort();

    for (const auto& leftover : leftovers)
    {
        // A take that another instance is still recording or filing is claimed by it.
        const platform::FileClaim claim (leftover, platform::FileClaim::Opening::existingOnly);
        if (! claim.isHeld())
            continue;

        // Its header is as it was at its last update, behind the audio that came after.
        fitWavLengthsToData (leftover);

        // Held from listing to move. The folder is listed again for each leftover so that the one
        // just moved is counted; keepUnconvertedTake takes the same lock again, which a
        // CriticalSection allows its own thread.
        const juce::ScopedLock naming (getTakeNamingLock());
        std::vector<TakeInfo> list;
        listTakes (vaultFolder, list);
        const auto file = keepUnconvertedTake (leftover, vaultFolder, baseName, nextTakeNumber (list));
        if (file != leftover)
            kept.add (file.getFullPathName());
    }
    return kept;
}

juce::String transcodeTake (const juce::File& destination, const juce::File& take, const VaultSettings& settings,
                            int fadeOutFrames)
{
    auto input = take.createInputStream();
    if (input == nullptr)
        return "Take file is missing on disk";

    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true argument has the stream deleted when
    // no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (input.release(), true));
    if (reader == nullptr || ! (reader->sampleRate > 0.0))
        return "Take file could not be read";

    // The false leaves the reader with its unique_ptr, which is declared earlier and so outlives
    // both sources.
    juce::AudioFormatReaderSource recorded (reader.get(), false);
    // Capped so that the 64-bit length fits an int. The fade is measured back from this capped
    // length, so it still falls at the end of what is written.
    const auto length = (int) juce::jmin<juce::int64> (reader->lengthInSamples, 1073741824);
    FadedTailSource source (recorded, length, juce::jmax (fadeOutFrames, 1));
    return writeVaultWav (destination, source, length, (int) reader->numChannels, reader->sampleRate, settings);
}

juce::String writeVaultWav (const juce::File& destination, juce::PositionableAudioSource& source, int numSamples,
                            int numChannels, double sourceSampleRate, const VaultSettings& settings)
{
    juce::WavAudioFormat wav;
    return writeVaultWav (destination, source, numSamples, numChannels, sourceSampleRate, settings, wav);
}

juce::String writeVaultWav (const juce::File& destination, juce::PositionableAudioSource& source, int numSamples,
                            int numChannels, double sourceSampleRate, const VaultSettings& settings,
                            juce::AudioFormat& wavFormat)
{
    // Both checks come before the destination is touched, so a file already there survives these
    // errors.
    if (numSamples < 1)
        return "Nothing to write";
    if (! (sourceSampleRate > 0.0))
        return "The source has no valid sample rate";

    const int sourceChannels = juce::jmax (numChannels, 1);
    const int vaultChannels = settings.stereo ? 2 : 1;
    const int bits = settings.bits > 23 ? 24 : 16;
    // n * 48000 / rate rather than n / (rate / 48000): exact for whole-numbered rates, so 441,000
    // frames at 44.1 kHz give exactly 480,000.
    const auto outputLength = (juce::int64) std::ceil ((double) numSamples * vaultSampleRate / sourceSampleRate);

    juce::ResamplingAudioSource resampler (&source, false, sourceChannels);
    // Source frames used per output frame: 44100 / 48000 = 0.91875, and 2.0 from 96 kHz.
    resampler.setResamplingRatio (sourceSampleRate / vaultSampleRate);
    resampler.prepareToPlay (blockSize, vaultSampleRate);
    // Rewinds the source, since numSamples counts from its start wherever it stood before.
    source.setNextReadPosition (0);

    const bool existedBefore = destination.exists();
    auto stream = std::make_unique<juce::FileOutputStream> (destination, outputStreamBufferBytes);
    // FileOutputStream opens an existing file at its end. Going back to 0 and truncating makes
    // this a replacement; without the truncation a shorter result would keep the old file's tail.
    if (stream->failedToOpen() || ! stream->setPosition (0) || stream->truncate().failed())
    {
        // Asked while the stream still exists. A file that was there before this call is not
        // deleted when opening fails.
        const bool created = stream->openedOk() && ! existedBefore;
        stream.reset();
        if (created)
            destination.deleteFile();
        resampler.releaseResources();
        return "Could not open " + destination.getFileName() + " for writing";
    }

    // The writer owns the stream only once creation succeeds, so the unique_ptr keeps it until the
    // null check has passed.
    std::unique_ptr<juce::AudioFormatWriter> writer (wavFormat.createWriterFor (
        stream.get(), vaultSampleRate, juce::AudioChannelSet::canonicalChannelSet (vaultChannels), bits, {}, 0));
    if (writer == nullptr)
    {
        // Closed before deleting, because Windows refuses to delete a file that is open. The old
        // content is already truncated, so the file goes even if it existed before.
        stream.reset();
        destination.deleteFile();
        resampler.releaseResources();
        return "WAV writer could not be created";
    }
    auto* fileStream = stream.release(); // now owned by the writer

    juce::AudioBuffer<float> resampled (sourceChannels, blockSize);
    juce::AudioBuffer<float> vault (vaultChannels, blockSize);
    std::vector<int> integers;
    bool ok = true;

    for (juce::int64 done = 0; ok && done < outputLength;)
    {
        // The last pass takes what remains: 1000 output frames run as 512 and then 488. A failed
        // write ends the loop early.
        const auto count = (int) juce::jmin<juce::int64> (blockSize, outputLength - done);
        resampled.clear();
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&resampled, 0, count));
        mapToVaultChannels (resampled, vault, count, sourceChannels, vaultChannels);
        ok = writeAsIntegers (*writer, vault, count, bits, integers);
        done += count;
    }

    // The stream buffers its writes and ignores a short write when it seeks back to the header:
    // only the size of the closed file shows whether the disk took everything.
    const auto endOfData = fileStream->getPosition();
    if (ok)
    {
        // The writer's flush brings the header up to date, then the stream's flush pushes its
        // buffer to disk, so the status read afterwards covers both.
        ok = writer->flush();
        fileStream->flush();
        ok = ok && fileStream->getStatus().wasOk();
    }

    // Destroying the writer also closes the stream, so fileStream must not be used from here on,
    // and the size on disk is final for the comparison below.
    writer.reset();
    resampler.releaseResources();
    ok = ok && destination.getSize() >= endOfData;

    if (! ok)
    {
        destination.deleteFile();
        return "WAV write failed (disk full?)";
    }
    return {};
}

void mapToVaultChannels (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int numSamples,
                         int sourceChannels, int destinationChannels)
{
    const auto* left = source.getReadPointer (0);
    // Channel 0 again for a mono source, channel 1 otherwise; with six channels the other four are
    // ignored.
    const auto* right = source.getReadPointer (juce::jmin (sourceChannels - 1, 1));

    if (destinationChannels == 1)
    {
        if (sourceChannels < 2)
        {
            destination.copyFrom (0, 0, left, numSamples);
            return;
        }

        auto* out = destination.getWritePointer (0);
        for (int i = 0; i < numSamples; ++i)
            out[i] = (left[i] + right[i]) * 0.5f;
        // Halving keeps the mix in range: 1.0 and 1.0 give 1.0, while 1.0 and -1.0 cancel to 0.
        return;
    }

    destination.copyFrom (0, 0, left, numSamples);
    destination.copyFrom (1, 0, right, numSamples);
}
} // namespace qv
