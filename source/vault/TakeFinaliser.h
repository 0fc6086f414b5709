#pragma once

// Files ended takes into the Vault on the Vault IO thread: closes each take's writer, converts the
// recording into a numbered 48 kHz take and removes the temporary file. Closing and converting a
// long take takes a second or more, so none of it runs on the message thread or under stateLock.
#include "vault/VaultRecorder.h"
#include "vault/VaultFiles.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace qv
{
/** An ended take with what filing it needs, all taken when it ended. */
struct TakeToFile
{
    VaultRecorder::EndedTake take;
    juce::File vaultFolder;
    juce::String baseName;
    VaultSettings settings;
};

/** A take that was filed: the file made (a Vault take, or the recording kept unconverted when the
    conversion failed; empty when nothing of it could be kept), and whether the disk cut it short. */
struct FiledTake
{
    juce::String path;
    bool cutShort = false;
};

class TakeFinaliser : private juce::TimeSliceClient
{
public:
    /** The conversion step: destination, recording, format, frames to fade out; error text or "". */
    using Conversion = std::function<juce::String (const juce::File&, const juce::File&, const VaultSettings&, int)>;

    explicit TakeFinaliser (juce::TimeSliceThread& ioThread);
    ~TakeFinaliser() override;

    /** Any thread but the audio thread: queues a take to be filed. */
    void add (TakeToFile take);

    /** Message thread: the takes filed since the last call. */
    std::vector<FiledTake> takeFiled();

    /** Waits until every queued take is filed, however long that takes: the destructor of whoever
        owns the takes' folder and writers must not run ahead of it. The IO thread must be running. */
    void waitUntilDone();

    /** How recordings are converted; tests hold it to show what waits for a conversion. */
    Conversion convert = [] (const juce::File& destination, const juce::File& recording, const VaultSettings& settings,
                             int fadeOutFrames) {
        return transcodeTake (destination, recording, settings, fadeOutFrames);
    };

private:
    int useTimeSlice() override;
    FiledTake fileTake (TakeToFile& job);

    juce::TimeSliceThread& thread;
    std::mutex mutex;
    std::condition_variable done;
    std::deque<TakeToFile> queue;
    bool filing = false;
    std::vector<FiledTake> filed;

    JUCE_DECLARE_NON_COPYABLE (TakeFinaliser)
};
} // namespace qv
