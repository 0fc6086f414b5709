#pragma once

#include "engine/LofiProcessor.h"
#include "engine/RootNote.h"
#include "engine/SampleData.h"
#include "engine/VaultRecorder.h"
#include "engine/VoiceEngine.h"
#include "library/FileBackedLibraryStore.h"
#include "processor/PlaybackSample.h"
#include "processor/Presets.h"
#include "processor/TakeFinaliser.h"
#include "processor/VaultFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv
{
/** The processor's state of the current sample. */
enum class SampleState : int
{
    none = 0,
    loaded = 1,
    missing = 2   // restored state named a file that failed to load; path, name and root are kept
};

/** Raw values of the 27 parameters: the parameter tree's atomics, read lock-free on any thread. */
struct RawParameterValues
{
    std::atomic<float>* attack = nullptr;
    std::atomic<float>* decay = nullptr;
    std::atomic<float>* sustain = nullptr;
    std::atomic<float>* release = nullptr;
    std::atomic<float>* tuneCoarse = nullptr;
    std::atomic<float>* tuneFine = nullptr;
    std::atomic<float>* pbRange = nullptr;
    std::atomic<float>* voiceMode = nullptr;
    std::atomic<float>* voices = nullptr;
    std::atomic<float>* velSens = nullptr;
    std::atomic<float>* outputGain = nullptr;
    std::atomic<float>* glideMode = nullptr;
    std::atomic<float>* glideTime = nullptr;
    std::atomic<float>* dropOn = nullptr;
    std::atomic<float>* dropSemis = nullptr;
    std::atomic<float>* dropTime = nullptr;
    std::atomic<float>* trigMode = nullptr;
    std::atomic<float>* pitchMode = nullptr;
    std::atomic<float>* drive = nullptr;
    std::atomic<float>* lofiOn = nullptr;
    std::atomic<float>* lofiBits = nullptr;
    std::atomic<float>* lofiRate = nullptr;
    std::atomic<float>* lofiHardBits = nullptr;
    std::atomic<float>* filterHP = nullptr;
    std::atomic<float>* filterLP = nullptr;
    std::atomic<float>* lofiMix = nullptr;
    std::atomic<float>* reverseOn = nullptr;
};

/** The plug-in's audio processor. Members marked "message thread" are read and written there under
    stateLock; the audio thread reaches the sample only through the voice engine's hand-over. */
class QuorvelProcessor : public juce::AudioProcessor,
                         private juce::AudioProcessorValueTreeState::Listener,
                         private juce::AsyncUpdater,
                         private juce::Timer
{
public:
    QuorvelProcessor();
    ~QuorvelProcessor() override;

    // juce::AudioProcessor
    juce::String getPageFileName() const;
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Parameter snapshots (any thread; each value is read atomically, the snapshot as a whole is not).
    EngineSettings makeEngineSettings() const noexcept;
    void applyEngineSettings() noexcept;
    LofiSettings makeLofiSettings() const noexcept;

    // Sample loading and the playback sample
    /** Decodes the file, finds its root note, applies the library's saved edits and hands the new
        playback sample to the engine. A failure changes nothing. Message thread; takes stateLock. */
    juce::Result loadSampleFile (const juce::File& file);
    /** The decoded sample (empty without one); the record itself is immutable. Message thread. */
    std::shared_ptr<SampleData> getSampleData() const;
    /** MIDI note name, middle C "C3"; empty outside 0..127. Any thread. */
    static juce::String getNoteName (int note);
    /** Builds the playback copy from the edit state and hands it to the engine; does nothing
        without a loaded sample. Message thread; takes stateLock. */
    void rebuildPlaybackSample();
    /** The active loop in frames of the loaded sample (mirrored back when reversed). Message thread. */
    LoopRegion getLoopRegion() const;
    /** Switches the sustain loop; fails when no sample is loaded or no loop can be found. Message thread. */
    juce::Result setSustainLoop (bool on);
    /** Manual loop in source frames, either order; switches the loop on. Message thread. */
    void setLoopPoints (double a, double b);
    /** Fade lengths in ms (0 or less: none) and curves 0..4; rebuilds. Message thread. */
    void setFadeIn (float ms, int curve);
    void setFadeOut (float ms, int curve);
    /** Trim range in source frames (start below 0 or end of 0 or less: untrimmed on that side);
        rebuilds and re-detects a detected or default root note. Message thread. */
    void setTrimRange (double start, double end);
    /** Sets the root note by hand (clamped to 0..127). Message thread. */
    void setRootNoteOverride (int note);
    /** Where the last rebuild cut the playback copy from; getLoopRegion inverts with it. */
    PlaybackLayout playbackLayout;


    // Host state and presets
    /** The state tree; includeSession adds the values only the host's project keeps. Message
        thread (or the host's state thread); takes stateLock. */
    juce::ValueTree createStateTree (bool includeSession);
    /** Applies a state tree: false, with nothing changed, unless it is a "Quorvel" tree; a sample
        that cannot be loaded is kept as missing. Message thread; takes stateLock. */
    bool restoreFromStateTree (const juce::ValueTree& tree, bool fromSession);
    /** Factory presets, then user presets. Message thread. */
    juce::Array<PresetEntry> listPresets() const;
    /** Writes the current state as the user preset of that name. Message thread; takes stateLock. */
    juce::Result savePreset (const juce::String& name);
    /** Applies a preset file. Message thread; takes stateLock. */
    juce::Result loadPresetFile (const juce::File& file);
    /** Loads the previous (delta < 0) or next preset, stepping over unreadable ones; past either
        end it brings back the state from before browsing. Message thread; takes stateLock. */
    juce::Result stepPreset (int delta);
    /** The file of the current preset, meaningful while currentPresetName is set: stepping goes by
        file, since several presets can carry one name. Message thread, under stateLock. */
    juce::File currentPresetFile;

    // Vault and printing
    /** Message thread: opens a Vault take; error text, "" on success. Takes stateLock. */
    juce::String startVaultTake();
    /** Message thread: asks a rolling take to fade out and end. */
    void requestVaultStop();
    /** Message thread (the 30 ms timer): throws an aborted take away, hands a finished one to the
        Vault IO thread, which moves it into the Vault as a numbered 48 kHz take, and announces the
        takes filed since the last call. Takes stateLock. */
    void finaliseTake();
    /** Message thread: the path of the take last moved into the Vault ("" when none); emptied. */
    juce::String takePendingMessage();
    /** Message thread: the loaded sample's name made safe for file names (takes stateLock). */
    juce::String makeTokenBaseName();
    /** Message thread: renders one note of the playback sample into a Vault WAV. Holds stateLock
        only to take the sample. */
    juce::Result renderTokenToFile (int note, const juce::File& target);
    /** Message thread: prints the sample at its root into the Vault; the file's path on success. */
    juce::Result printToken (juce::String* printedPath);
    /** Message thread: prints an eight-pad kit along the Vault's kit scale into a new Vault folder. */
    juce::Result printKit (juce::String* kitFolderPath);

    // Collecting and missing-sample recovery
    /** The library's record for the current sample with the edit state written over it (the
        engine's root note, the active loop, trims, fades, curves). Message thread; caller holds stateLock. */
    SampleMetadata buildMetadata();
    /** Stores the current edit state in the library and marks the root note saved; does nothing
        (and succeeds) without a loaded sample. Fails, leaving the root note's source as it was, when
        the library file could not be written. Message thread. */
    juce::Result saveMetadata();
    /** Copies the loaded sample into the collect folder's "Collected", saves its metadata there,
        imports the collect folder and reloads from the copy. collectedPath (when not null) receives
        the copy's path once the copy is in place. stateLock is not held while copying, importing or
        reloading. Message thread. */
    juce::Result collectSample (juce::String* collectedPath);
    /** Enters the missing state: path, name and root note kept for recovery, no sample, edits reset.
        Message thread. */
    void markSampleMissing (const juce::String& path, const juce::String& name, int rootNote);
    /** Loads the replacement and keeps the root note of the missing sample. Message thread. */
    juce::Result recoverMissingFromFile (const juce::File& file);
    /** Recovers from the first file below folder named like the missing one (any letter case). Message thread. */
    juce::Result recoverMissingFromFolder (const juce::File& folder);
    /** Recovers from the library's first existing sample named like the missing one. Message thread. */
    bool relocateMissingViaLibrary();

    // The editor's side
    /** The parameter tree, through which the editor reads and changes parameters. */
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return apvts; }
    /** The shared sample library, which the editor's library panel browses and edits. */
    FileBackedLibraryStore& getLibraryStore() noexcept { return libraryStore; }
    /** The Vault's output format, which the Vault controls switch. Message thread. */
    VaultSettings getVaultSettings() const { return vaultSettings; }
    void setVaultSettings (const VaultSettings& s) { vaultSettings = s; }
    /** The editor's last scale, kept with the host state. Any thread: state saving reads it on
        the host's thread while the editor writes it. */
    float getGuiScale() const noexcept { return guiScale.load (std::memory_order_relaxed); }
    void setGuiScale (float scale) noexcept { guiScale.store (scale, std::memory_order_relaxed); }
    /** Whether the character drawer is open: a property of the parameter tree's root, so that it
        travels with the host state and user presets. Message thread; takes stateLock, under which
        the state is copied and replaced. */
    bool getGruskDrawerOpen();
    void setGruskDrawerOpen (bool open);
    /** Counts the events that may replace the sample: every successful load, every state restore
        and every mark-missing. Lets an editor tell one sample from the next while the sample state
        stays the same. Any thread. */
    uint64_t getSampleGeneration() const noexcept { return sampleGeneration.load (std::memory_order_acquire); }

    // Members, in construction order.
    juce::AudioProcessorValueTreeState apvts;
    std::atomic<float> guiScale { 1.0f };
    std::atomic<bool> reversePending { false };
    VoiceEngine engine;
    LofiProcessor lofi;
    juce::AudioFormatManager formatManager;
    FileBackedLibraryStore libraryStore;
    juce::CriticalSection stateLock;
    SampleState sampleState = SampleState::none;
    RootNoteInfo rootInfo;
    juce::String samplePath;
    juce::String sampleName;
    juce::String currentPresetName;
    juce::ValueTree presetSnapshot;
    std::shared_ptr<SampleData> loadedSample;
    std::shared_ptr<SampleData> playbackSample;
    double trimStart = -1.0;
    double trimEnd = -1.0;
    float fadeInMs = 0.0f;
    float fadeOutMs = 0.0f;
    int fadeInCurve = 0;
    int fadeOutCurve = 0;
    juce::TimeSliceThread vaultThread { "Quorvel Vault IO" };
    VaultRecorder vaultRecorder;
    TakeFinaliser takeFinaliser { vaultThread };
    std::vector<TakeInfo> takes;
    VaultSettings vaultSettings;
    juce::String pendingMessage;
    bool loopOn = false;
    int activeLoopStart = 0;
    int activeLoopEnd = 0;
    int manualLoopStart = 0;
    int manualLoopEnd = 0;
    bool manualLoopValid = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoother;
    RawParameterValues params;

private:
    void bumpSampleGeneration() noexcept { sampleGeneration.fetch_add (1, std::memory_order_acq_rel); }

    std::atomic<uint64_t> sampleGeneration { 0 };

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    void cacheParameterPointers();
    void installContent();
    void recoverCrashedTakes();
    void runStartupHooks();
    void waitForMessageThreadCallbacks();
    /** Under stateLock: queues an ended take (if there is one) to be filed into the Vault. */
    void fileEndedTake (VaultRecorder::EndedTake take);
    /** Under stateLock: refreshes the take list and the message with the takes filed meanwhile. */
    void publishFiledTakes();

    /** Set under stateLock once the destructor runs: a callback that JUCE had already picked when the
        timer stopped returns at once. */
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelProcessor)
};
} // namespace qv
