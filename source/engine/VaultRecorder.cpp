#include "engine/VaultRecorder.h"

#include "processor/VaultFiles.h"

namespace qv
{
namespace
{
constexpr double maxTakeSeconds = 600.0;
constexpr double maxTakeSamples = 1073741823.5;
constexpr int takeBits = 24;

juce::String makeTempFileName (const void* owner)
{
    return ".qv_take_" + juce::String (juce::Time::currentTimeMillis()) + "_"
           + juce::String::toHexString ((juce::pointer_sized_int) owner) + ".tmp.wav";
}
} // namespace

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
    const int current = state.load();
    if (current == armed || current == recording)
        requestAbort();
    discardAbortedTake();

    sampleRate.store (newSampleRate);
    ioThread = &newIoThread;
    rampLength = juce::jmax (32, (int) (newSampleRate * 0.005));

    // A finished take is complete on disk and only waits for the timer to move it into the Vault:
    // resetting it to idle here would lose it.
    if (state.load() != finished)
        state.store (idle);
}

juce::String VaultRecorder::startTake()
{
    juce::WavAudioFormat wav;
    return startTake (wav);
}

juce::String VaultRecorder::startTake (juce::AudioFormat& wavFormat)
{
    if (state.load() != idle)
        return "A take is already rolling";

    const double rate = sampleRate.load();
    if (ioThread == nullptr || rate <= 0.0)
        return "Vault recorder is not prepared (no audio yet)";

    const auto folder = getVaultDirectory();
    if (const auto created = ensureDirectory (folder); created.failed())
        return created.getErrorMessage();

    const auto file = folder.getChildFile (makeTempFileName (this));
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (stream->failedToOpen() || ! stream->setPosition (0) || stream->truncate().failed())
    {
        const bool created = stream->openedOk();
        stream.reset();
        if (created)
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
    stream.release();   // now owned by the writer

    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (wavWriter.release(), *ioThread, fifoSamples);

    // State is idle, so the audio thread does not use the writer of a take cut off earlier.
    closeWriter();
    writer = std::move (threaded);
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
    state.store (idle);
}

juce::File VaultRecorder::finishTake (int& framesPassed)
{
    framesPassed = 0;
    if (state.load() != finished)
        return {};

    framesPassed = writtenSamples.load();
    closeWriter();
    state.store (idle);
    return tempFile;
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
            target->write (channels, count);   // a full FIFO drops the block; the timeline goes on
        }
        else
        {
            const int end = stopping ? stopPosition : limit;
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
        float gain = 1.0f;
        if (position < rampLength)
            gain = (float) (position + 1) / ramp;
        if (end - position < rampLength)
            gain *= (float) juce::jmax (end - position, 0) / ramp;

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
