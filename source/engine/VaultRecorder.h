#pragma once

// Records the plug-in's output into a temporary 24-bit WAV in the Vault folder. The audio thread
// pushes blocks into a threaded writer's FIFO; the Vault IO thread writes them to disk. The
// message thread opens a take, asks it to stop, and closes or discards it once it has ended.
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace qv
{
class VaultRecorder
{
public:
    enum State : int
    {
        idle = 0,       // no take
        armed = 1,      // a take file is open; the next block starts it
        recording = 2,  // the audio thread is writing
        finished = 3,   // complete, waiting to be moved into the Vault
        aborted = 4     // to be thrown away
    };

    /** Samples per channel the threaded writer can hold before blocks are dropped. */
    static constexpr int fifoSamples = 0x200000;
    /** Largest block the faded path handles in one go. */
    static constexpr int scratchSamples = 4096;

    VaultRecorder();
    /** Message thread. Closes a writer still open (its buffered audio is written out first). */
    ~VaultRecorder();

    /** Host's prepare call (never while the audio thread pushes). Aborts an armed take, throws away
        an aborted one, cuts off a recording one, and takes the new rate and IO thread. A finished
        take is left for finishTake. */
    void prepare (double newSampleRate, juce::TimeSliceThread& newIoThread);

    /** Message thread. Opens a new take file in the Vault folder: error text, "" on success. */
    juce::String startTake();
    /** The same with the WAV format handed in (tests give one that cannot make writers). */
    juce::String startTake (juce::AudioFormat& wavFormat);

    /** Message thread: asks a rolling take to fade out and end. */
    void requestStop() noexcept;

    /** Message thread or host's prepare call: marks the take to be thrown away when it ends and
        turns an armed take into an aborted one at once. */
    void requestAbort() noexcept;

    /** Message thread or host's prepare call. In state aborted only: writer closed, temporary
        file deleted, state idle. */
    void discardAbortedTake();

    /** Message thread. In state finished only: closes the writer, sets the state to idle and
        returns the completed temporary file (with the frames passed on in framesPassed);
        otherwise returns an empty file. */
    juce::File finishTake (int& framesPassed);

    /** Audio thread: moves the take on by one block. Right may be null (mono output). */
    void pushBlock (const float* left, const float* right, int numSamples) noexcept;

    /** Message thread: the current temporary file (empty before the first take). */
    const juce::File& getTakeFile() const noexcept { return tempFile; }
    /** Fade length in samples (5 ms of the prepared rate, at least 32). */
    int getRampLength() const noexcept { return rampLength; }

    // Shared with the audio thread and read by the editor's clock.
    std::atomic<int> state { idle };
    std::atomic<int> maxSamples { 0 };
    std::atomic<int> writtenSamples { 0 };
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> abortRequested { false };
    std::atomic<double> sampleRate { 0.0 };   // 0 until prepared

private:
    void closeWriter();
    void writeFaded (const float* left, const float* right, int start, int count, int end) noexcept;
    void endIfDone() noexcept;

    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter { nullptr };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    juce::TimeSliceThread* ioThread = nullptr;
    juce::File tempFile;
    juce::AudioBuffer<float> scratch { 2, scratchSamples };
    int rampLength = 240;
    std::atomic<int> stopAt { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaultRecorder)
};
} // namespace qv
