#include "vault/VaultRecorder.h"

namespace qv
{
namespace
{
constexpr double maxTakeSeconds = 600.0;
constexpr double maxTakeSamples = 1073741823.5;
constexpr int takeBits = 24;

const juce::String temporaryPrefix (".qv_take_");
const juce::String temporarySuffix (".tmp.wav");

/** Names tried before a take gives up on the folder. */
constexpr int nameAttempts = 100;

/** The time in a temporary take's name: now in milliseconds since 1970, but always later than the
    last one this process gave, so that no two of its takes ever share a name, not even a take that
    starts in the millisecond in which a re-preparation ended the one before. */
juce::int64 nextNameTime()
{
    static std::atomic<juce::int64> lastGiven { 0 };
    const auto now = juce::Time::currentTimeMillis();
    auto last = lastGiven.load();
    juce::int64 next;
    do
        next = juce::jmax (now, last + 1);
    while (! lastGiven.compare_exchange_weak (last, next));
    return next;
}

juce::String makeTempFileName (const void* owner)
{
    return temporaryPrefix + juce::String (nextNameTime()) + "_"
           + juce::String::toHexString ((juce::pointer_sized_int) owner) + temporarySuffix;
}

/** Claims a new temporary take file in the folder, passing over names that are on disk already (a
    crash leftover, or another process's take); nothing when none could be claimed. */
std::unique_ptr<platform::FileClaim> claimNewTakeFile (const juce::File& folder, const void* owner, juce::File& file)
{
    for (int attempt = 0; attempt < nameAttempts; ++attempt)
    {
        file = folder.getChildFile (makeTempFileName (owner));
        if (file.exists())
            continue;

        // Taken as the file is created, so no other instance ever sees it unclaimed and takes it
        // for a crash leftover; another process creating the same name at once keeps it.
        auto claim = std::make_unique<platform::FileClaim> (file, platform::FileClaim::Opening::createIfMissing);
        if (claim->isHeld())
            return claim;
    }
    return nullptr;
}
} // namespace

std::unique_ptr<juce::OutputStream> VaultRecorder::openFileStream (const juce::File& file)
{
    // The smallest buffer there is: only the header's few bytes wait in it.
    auto stream = std::make_unique<juce::FileOutputStream> (file, 16);
    if (stream->failedToOpen() || ! stream->setPosition (0) || stream->truncate().failed())
        return nullptr;
    return stream;
}

bool VaultRecorder::isTemporaryTakeName (const juce::String& fileName)
{
    return fileName.startsWith (temporaryPrefix) && fileName.endsWithIgnoreCase (temporarySuffix);
}

float VaultRecorder::fadeOutGain (juce::int64 position, juce::int64 end, int ramp) noexcept
{
    const auto left = end - position;
    return left < ramp ? (float) juce::jmax<juce::int64> (left, 0) / (float) ramp : 1.0f;
}

VaultRecorder::VaultRecorder()
{
    scratch.clear();
}

VaultRecorder::~VaultRecorder()
{
    closeWriter();
}

void VaultRecorder::prepare (double newSampleRate, juce::TimeSliceThread& newIoThread)
{
    jassert (state.load() == idle);
    sampleRate.store (newSampleRate);
    ioThread = &newIoThread;
    rampLength = juce::jmax (32, (int) (newSampleRate * 0.005));
}

VaultRecorder::EndedTake VaultRecorder::endTakeInProgress()
{
    if (state.load() == armed)
        requestAbort();
    discardAbortedTake();

    switch (state.load())
    {
        case recording:
            // The audio already written carries no fade-out: it is applied when the take is filed.
            return handOver (rampLength);
        case finished: return handOver (0);
        default: return {};
    }
}

juce::String VaultRecorder::startTake (const juce::File& vaultFolder)
{
    juce::WavAudioFormat wav;
    return startTake (vaultFolder, wav);
}

juce::String VaultRecorder::startTake (const juce::File& vaultFolder, juce::AudioFormat& wavFormat)
{
    if (state.load() != idle)
        return "A take is already rolling";

    const double rate = sampleRate.load();
    if (ioThread == nullptr || rate <= 0.0)
        return "Vault recorder is not prepared (no audio yet)";

    if (const auto created = platform::ensureDirectory (vaultFolder); created.failed())
        return created.getErrorMessage();

    juce::File file;
    auto fileClaim = claimNewTakeFile (vaultFolder, this, file);
    if (fileClaim == nullptr)
        return "Could not open the take file";

    auto fileStream = openTakeFile (file);
    if (fileStream == nullptr)
    {
        file.deleteFile();
        return "Could not open the take file";
    }
    auto takeStatus = std::make_shared<TakeStream::Status>();
    auto stream = std::make_unique<TakeStream> (std::move (fileStream), takeStatus);

    std::unique_ptr<juce::AudioFormatWriter> wavWriter (
        wavFormat.createWriterFor (stream.get(), rate, juce::AudioChannelSet::stereo(), takeBits, {}, 0));
    if (wavWriter == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return "WAV writer could not be created";
    }
    stream.release(); // now owned by the writer

    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (wavWriter.release(), *ioThread, fifoSamples);
    // The header is brought up to date after every second of audio, so what a crash leaves behind
    // still reads as a WAV of all but its last second.
    threaded->setFlushInterval (juce::jmax (1, (int) rate));

    // Every earlier take was handed over or thrown away: nothing of it is left here.
    jassert (writer == nullptr);
    writer = std::move (threaded);
    claim = std::move (fileClaim);
    status = std::move (takeStatus);
    liveStatus = status.get();
    tempFile = file;

    maxSamples.store ((int) juce::jmin (maxTakeSeconds * rate, maxTakeSamples));
    writtenSamples.store (0);
    stopRequested.store (false);
    abortRequested.store (false);
    stopAt.store (-1);
    activeWriter.store (writer.get());
    state.store (armed);
    return {};
}

void VaultRecorder::requestStop() noexcept
{
    stopRequested.store (true);
}

void VaultRecorder::requestAbort() noexcept
{
    abortRequested.store (true);
    stopRequested.store (true);
    int expected = armed;
    state.compare_exchange_strong (expected, aborted);
}

void VaultRecorder::discardAbortedTake()
{
    if (state.load() != aborted)
        return;

    closeWriter();
    tempFile.deleteFile();
    claim.reset();
    status.reset();
    liveStatus = nullptr;
    state.store (idle);
}

VaultRecorder::EndedTake VaultRecorder::releaseFinishedTake()
{
    return state.load() == finished ? handOver (0) : EndedTake {};
}

// Only in states where the audio thread no longer writes (finished, or recording while the host
// keeps the audio thread away).
VaultRecorder::EndedTake VaultRecorder::handOver (int fadeOutFrames)
{
    activeWriter.store (nullptr);
    EndedTake take;
    take.writer = std::move (writer);
    take.claim = std::move (claim);
    take.status = std::move (status);
    liveStatus = nullptr;
    take.file = tempFile;
    take.frames = writtenSamples.load();
    take.fadeOutFrames = fadeOutFrames;
    take.rampLength = rampLength;
    stopAt.store (-1);
    state.store (idle);
    return take;
}

void VaultRecorder::closeWriter()
{
    activeWriter.store (nullptr);
    writer.reset();
}

void VaultRecorder::pushBlock (const float* left, const float* right, int numSamples) noexcept
{
    if (state.load() == armed)
    {
        const bool abort = abortRequested.load();
        int expected = armed;
        if (! state.compare_exchange_strong (expected, abort ? aborted : recording) || abort)
            return;
    }
    else if (state.load() != recording)
    {
        return;
    }

    auto* target = activeWriter.load();
    if (target == nullptr)
        return;

    // What the disk did not take is gone: the take ends with what it holds.
    if (liveStatus->writeFailed.load())
    {
        end();
        return;
    }

    const int written = writtenSamples.load();
    const int limit = maxSamples.load();
    const bool stopping = stopRequested.load();
    int count = juce::jmin (limit - written, numSamples);
    int stopPosition = stopAt.load();

    if (stopping)
    {
        if (stopPosition == -1)
        {
            stopPosition = written + rampLength;
            stopAt.store (stopPosition);
        }
        count = juce::jmin (count, juce::jmax (stopPosition - written, 0));
    }

    if (count >= 1)
    {
        if (right == nullptr)
            right = left;

        if (written >= rampLength && ! stopping && written + count <= limit - rampLength)
        {
            const float* channels[2] = { left, right };
            target->write (channels, count); // a full FIFO drops the block; the timeline goes on
        }
        else
        {
            // A stop asked for within the last ramp before the limit must not restart the fade-out
            // there: the take ends at the limit, so that is where it fades to.
            const int end = stopping ? juce::jmin (stopPosition, limit) : limit;
            // Hosts may send blocks longer than the scratch buffer: fade and hand them over in pieces.
            for (int done = 0; done < count; done += scratchSamples)
            {
                const int piece = juce::jmin (scratchSamples, count - done);
                writeFaded (left + done, right + done, written + done, piece, end);
                const float* channels[2] = { scratch.getReadPointer (0), scratch.getReadPointer (1) };
                target->write (channels, piece);
            }
        }

        writtenSamples.store (written + count);
    }

    endIfDone();
}

void VaultRecorder::writeFaded (const float* left, const float* right, int start, int count, int end) noexcept
{
    auto* outLeft = scratch.getWritePointer (0);
    auto* outRight = scratch.getWritePointer (1);
    const auto ramp = (float) rampLength;

    for (int i = 0; i < count; ++i)
    {
        const int position = start + i;
        float gain = fadeOutGain (position, end, rampLength);
        if (position < rampLength)
            gain *= (float) (position + 1) / ramp;

        outLeft[i] = gain * left[i];
        outRight[i] = gain * right[i];
    }
}

void VaultRecorder::endIfDone() noexcept
{
    const int written = writtenSamples.load();
    const int limit = maxSamples.load();
    const int stopPosition = stopAt.load();
    const bool stopReached = stopRequested.load() && stopPosition >= 0 && written >= juce::jmin (limit, stopPosition);

    if (written >= limit || stopReached)
        end();
}

void VaultRecorder::end() noexcept
{
    stopAt.store (-1);
    state.store (abortRequested.load() ? aborted : finished);
}
} // namespace qv
