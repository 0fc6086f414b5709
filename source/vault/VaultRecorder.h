#pragma once

// Records the plug-in's output into a temporary 24-bit WAV in the Vault folder. The audio thread
// pushes blocks into a threaded writer's FIFO; the Vault IO thread writes them to disk. The
// message thread opens a take and asks it to stop; a take that has ended is handed over, writer and
// all, to be closed and moved into the Vault off the audio and message threads.
#include "vault/TakeStream.h"
#include "platform/Platform.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

namespace qv
{
class VaultRecorder
{
public:
    enum State : int
    {
        idle = 0,      // no take
        armed = 1,     // a take file is open; the next block starts it
        recording = 2, // the audio thread is writing
        finished = 3,  // complete, waiting to be moved into the Vault
        aborted = 4    // to be thrown away
    };

    /** A take that has ended, handed over with its writer still open: closing the writer writes out
        what its buffer still holds, which is file work for whoever files the take. */
    struct EndedTake
    {
        std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
        std::unique_ptr<platform::FileClaim> claim; // marks the file as a live take until it is filed
        std::shared_ptr<TakeStream::Status> status; // whether the disk took every write
        juce::File file;
        int frames = 0;        // frames the audio thread passed on
        int fadeOutFrames = 0; // a take cut off where it was still needs its fade-out over these
        int rampLength = 0;    // the take's fade length, for a take that the disk cut short

        bool exists() const noexcept { return file != juce::File(); }
    };

    /** Samples per channel the threaded writer can hold before blocks are dropped. */
    static constexpr int fifoSamples = 0x200000;
    /** Largest block the faded path handles in one go. */
    static constexpr int scratchSamples = 4096;

    /** True for the names of temporary take files (".qv_take_" ... ".tmp.wav"). */
    static bool isTemporaryTakeName (const juce::String& fileName);

    /** The fade-out's gain at a position of a take that ends at end: 1 until the last rampLength
        samples, then falling to 1 / rampLength on the last one. */
    static float fadeOutGain (juce::int64 position, juce::int64 end, int rampLength) noexcept;

    VaultRecorder();
    /** Message thread. Closes a writer still open (its buffered audio is written out first). */
    ~VaultRecorder();

    /** Host's prepare call, with no take in progress (endTakeInProgress first): takes the new rate
        and IO thread. */
    void prepare (double newSampleRate, juce::TimeSliceThread& newIoThread);

    /** Host's prepare or close, never while the audio thread pushes. Throws away an armed or aborted
        take (no audio yet); a recording take ends where it is, to be faded out when it is filed; a
        recording or finished take is handed over. The state is idle afterwards. */
    EndedTake endTakeInProgress();

    /** Opens the take file's stream at its start, emptied; nothing when it cannot. Tests give one
        that stops taking data part of the way, as a disk that fills up does. */
    std::function<std::unique_ptr<juce::OutputStream> (const juce::File&)> openTakeFile = openFileStream;

    /** The stream the recorder writes a take file through: data goes to the disk as it comes, so
        that a write the disk does not take is seen by that write itself. */
    static std::unique_ptr<juce::OutputStream> openFileStream (const juce::File& file);

    /** Message thread. Opens a new take file in the folder: error text, "" on success. */
    juce::String startTake (const juce::File& vaultFolder);
    /** The same with the WAV format handed in (tests give one that cannot make writers). */
    juce::String startTake (const juce::File& vaultFolder, juce::AudioFormat& wavFormat);

    /** Message thread: asks a rolling take to fade out and end. */
    void requestStop() noexcept;

    /** Message thread or host's prepare call: marks the take to be thrown away when it ends and
        turns an armed take into an aborted one at once. */
    void requestAbort() noexcept;

    /** Message thread or host's prepare call. In state aborted only: writer closed, temporary
        file deleted, state idle. */
    void discardAbortedTake();

    /** Message thread. In state finished only: hands the take over and sets the state to idle;
        otherwise returns a take that does not exist. */
    EndedTake releaseFinishedTake();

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
    std::atomic<double> sampleRate { 0.0 }; // 0 until prepared

private:
    EndedTake handOver (int fadeOutFrames);
    void closeWriter();
    void writeFaded (const float* left, const float* right, int start, int count, int end) noexcept;
    void endIfDone() noexcept;
    void end() noexcept;

    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter { nullptr };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    std::unique_ptr<platform::FileClaim> claim;
    std::shared_ptr<TakeStream::Status> status;
    const TakeStream::Status* liveStatus = nullptr; // the audio thread's view of status
    juce::TimeSliceThread* ioThread = nullptr;
    juce::File tempFile;
    juce::AudioBuffer<float> scratch { 2, scratchSamples };
    int rampLength = 240;
    std::atomic<int> stopAt { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaultRecorder)
};
} // namespace qv
