#include "engine/VaultRecorder.h"

namespace qv
{
namespace
{
constexpr double maxTakeSeconds = 600.0;
constexpr double maxTakeSamples = 1073741823.5;
constexpr int takeBits = 24;

const juce::String temporaryPrefix (".qv_take_");
const juce::String temporarySuffix (".tmp.wav");

juce::String makeTempFileName (const void* owner)
{
    return temporaryPrefix + juce::String (juce::Time::currentTimeMillis()) + "_"
           + juce::String::toHexString ((juce::pointer_sized_int) owner) + temporarySuffix;
}
} // namespace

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

    // The claim is taken as the file is created, so no other instance ever sees it unclaimed and
    // takes it for a crash leftover.
    const auto file = vaultFolder.getChildFile (makeTempFileName (this));
    auto fileClaim = std::make_unique<platform::FileClaim> (file, platform::FileClaim::Opening::createIfMissing);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! fileClaim->isHeld() || stream->failedToOpen() || ! stream->setPosition (0) || stream->truncate().failed())
    {
        stream.reset();
        if (fileClaim->isHeld())
            file.deleteFile();
        return "Could not open the take file";
    }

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
    take.file = tempFile;
    take.frames = writtenSamples.load();
    take.fadeOutFrames = fadeOutFrames;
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
    {
        stopAt.store (-1);
        state.store (abortRequested.load() ? aborted : finished);
    }
}
} // namespace qv
