#pragma once

// The Vault of one instance: the recorder the audio thread feeds, the IO thread that writes takes
// to disk and files the ended ones, the take list, the Vault's format and the message about the
// take filed last. Its owner serialises every call (the processor holds its stateLock) except
// recordBlock, which is the audio thread's, and the printing, which holds no lock of its own.
#include "vault/TakeFinaliser.h"
#include "vault/VaultFiles.h"
#include "vault/VaultRecorder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace qv
{
struct OfflineRenderRequest;

class Vault
{
public:
    /** Renders one note into a Vault WAV file. */
    using RenderNote = std::function<juce::Result (int note, const juce::File& target)>;

    Vault();

    /** Starts the IO thread. */
    void start();
    /** Waits for the takes being filed, then stops the IO thread (2000 ms). */
    void stop();

    /** Files what a crash left behind (named from no sample), and announces the last of it. */
    void recoverCrashedTakes();

    /** Host's prepare call: a take in progress ends and is filed as baseName; the recorder takes
        the new rate. */
    void prepare (double sampleRate, const juce::String& baseName);
    /** Ends a take in progress and files it (an armed take is thrown away). */
    void endTakeInProgress (const juce::String& baseName);

    /** Opens a take in the Vault folder; error text, "" on success. */
    juce::String startTake();
    /** Asks a rolling take to fade out and end. */
    void requestStop() noexcept;
    /** (The 30 ms timer): throws an aborted take away, files a finished one under the name
        baseName gives (asked only when a take has finished) and announces the takes filed since
        the last call. */
    void finaliseTake (const std::function<juce::String()>& baseName);
    /** The take last filed (an empty path when none); emptied. */
    FiledTake takePendingMessage();

    /** Audio thread: a take that is armed or rolling gets the block (its first two channels). */
    void recordBlock (const juce::AudioBuffer<float>& block) noexcept;
    /** The recorder's state and the seconds recorded of the take in progress. Any thread. */
    int getRecorderState() const noexcept { return recorder.state.load(); }
    double getRecordedSeconds() const noexcept;

    const std::vector<TakeInfo>& getTakes() const noexcept { return takes; }
    const VaultSettings& getSettings() const noexcept { return settings; }
    void setSettings (const VaultSettings& newSettings) { settings = newSettings; }

    /** Renders the request's note and writes it to target in the Vault's format. */
    juce::Result renderToken (const OfflineRenderRequest& request, const juce::File& target) const;
    /** Prints the root note as baseName + note name into the Vault; the file's path on success. */
    juce::Result printToken (const juce::String& baseName, int root, const RenderNote& render, juce::String* printedPath);
    /** Prints an eight-pad kit along the kit scale into a new Vault folder; its path on success. */
    juce::Result printKit (const juce::String& baseName, int root, const RenderNote& render, juce::String* kitFolderPath);

private:
    friend struct ProcessorInternals; // the tests' view of the parts

    void fileEndedTake (VaultRecorder::EndedTake take, const juce::String& baseName);
    void publishFiledTakes();

    juce::TimeSliceThread thread { "Quorvel Vault IO" };
    VaultRecorder recorder;
    TakeFinaliser finaliser { thread };
    std::vector<TakeInfo> takes;
    VaultSettings settings;
    FiledTake pendingMessage; // the take last filed, until the editor takes it

    JUCE_DECLARE_NON_COPYABLE (Vault)
};
} // namespace qv
