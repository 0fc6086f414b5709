#pragma once

#include "engine/SampleData.h"
#include "library/FileBackedLibraryStore.h"
#include "processor/CurrentSample.h"
#include "processor/PresetBrowser.h"
#include "processor/ProcessorSnapshot.h"
#include "vault/Vault.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv
{
struct AudioParts;
struct EngineSettings;
struct LofiSettings;
struct ProcessorInternals;

/** The plug-in's audio processor: the names that hosts, the editor and the tests call, each handed
    on to the service that does the work: the current sample, preset browsing and the Vault. The
    message thread (or the host's thread for construction, state, prepare and destruction) reads and
    writes the sample, its edits, the presets and the Vault under stateLock; the audio thread
    reaches the sample only through the voice engine's hand-over and the parameters through their
    atomics. The audio thread's parts live behind a pointer (processor/AudioParts.h), so that
    whatever talks to the processor does not compile the voice engine with it. */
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

    // What an editor reads. Any thread but the audio thread.
    /** Everything an editor shows, copied at once under stateLock. */
    ProcessorSnapshot takeSnapshot() const;
    /** Brings a snapshot up to date in one section under stateLock; the sample's part only when the
        sample's generation has changed since, the atomics without the lock. */
    void updateSnapshot (ProcessorSnapshot& snapshot) const;
    /** The parameter tree, through which the editor reads and changes parameters. */
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return apvts; }
    /** The formats the processor decodes, to test dropped files against. */
    const juce::AudioFormatManager& getAudioFormats() const noexcept { return formatManager; }
    /** The sample library the processor loads saved edits from and saves them to. */
    FileBackedLibraryStore& getLibraryStore() noexcept { return libraryStore; }
    /** The decoded sample (empty without one); the record itself is immutable. Takes stateLock. */
    std::shared_ptr<SampleData> getSampleData() const;
    /** The copy the engine plays (empty without a sample); immutable once published. Takes stateLock. */
    std::shared_ptr<SampleData> getPlaybackSample() const;
    /** The active loop in frames of the loaded sample (mirrored back when reversed). Takes stateLock. */
    LoopRegion getLoopRegion() const;
    /** MIDI note name, middle C "C3"; empty outside 0..127. Any thread. */
    static juce::String getNoteName (int note);

    // Parameter snapshots (any thread; each value is read atomically, the snapshot as a whole is not).
    EngineSettings makeEngineSettings() const noexcept;
    void applyEngineSettings() noexcept;
    LofiSettings makeLofiSettings() const noexcept;

    // The sample and its edits. Message thread; each takes stateLock.
    /** Decodes the file, finds its root note, applies the library's saved edits and hands the new
        playback sample to the engine. A failure changes nothing. */
    juce::Result loadSampleFile (const juce::File& file);
    /** Builds the playback copy from the edit state and hands it to the engine; does nothing
        without a loaded sample. */
    void rebuildPlaybackSample();
    /** Switches the sustain loop; fails when no sample is loaded or no loop can be found. */
    juce::Result setSustainLoop (bool on);
    /** Manual loop in source frames, either order; switches the loop on. */
    void setLoopPoints (double a, double b);
    /** Fade lengths in ms (0 or less: none) and curves 0..4; rebuilds. */
    void setFadeIn (float ms, int curve);
    void setFadeOut (float ms, int curve);
    /** Trim range in source frames (start below 0 or end of 0 or less: untrimmed on that side);
        rebuilds and re-detects a detected or default root note. */
    void setTrimRange (double start, double end);
    /** Sets the root note by hand (clamped to 0..127). */
    void setRootNoteOverride (int note);

    // Host state and presets. Message thread (or the host's state thread); each takes stateLock.
    /** The state tree; includeSession adds the values only the host's project keeps. */
    juce::ValueTree createStateTree (bool includeSession);
    /** Applies a state tree: false, with nothing changed, unless it is a "Quorvel" tree; a sample
        that cannot be loaded is kept as missing. */
    bool restoreFromStateTree (const juce::ValueTree& tree, bool fromSession);
    /** Factory presets, then user presets. */
    juce::Array<PresetEntry> listPresets() const;
    /** Writes the current state as the user preset of that name. */
    juce::Result savePreset (const juce::String& name);
    /** Applies a preset file. */
    juce::Result loadPresetFile (const juce::File& file);
    /** Loads the previous (delta < 0) or next preset, stepping over unreadable ones; past either
        end it brings back the state from before browsing. */
    juce::Result stepPreset (int delta);

    // Vault and printing. Message thread.
    /** Opens a Vault take; error text, "" on success. Takes stateLock. */
    juce::String startVaultTake();
    /** Asks a rolling take to fade out and end. */
    void requestVaultStop();
    /** (The 30 ms timer): throws an aborted take away, hands a finished one to the Vault IO
        thread, which moves it into the Vault as a numbered 48 kHz take, and announces the takes
        filed since the last call. Takes stateLock. */
    void finaliseTake();
    /** The take last moved into the Vault (an empty path when none, or when the disk cut it short
        before anything of it could be kept); emptied. */
    FiledTake takePendingMessage();
    /** The Vault's entries as last listed. Takes stateLock. */
    std::vector<TakeInfo> getTakes() const;
    /** The Vault's format and kit scale, kept with the host state. Takes stateLock. */
    VaultSettings getVaultSettings() const;
    void setVaultSettings (const VaultSettings& settings);
    /** The loaded sample's name made safe for file names. Takes stateLock. */
    juce::String makeTokenBaseName();
    /** Renders one note of the playback sample into a Vault WAV. Holds stateLock only to take the sample. */
    juce::Result renderTokenToFile (int note, const juce::File& target);
    /** Prints the sample at its root into the Vault; the file's path on success. */
    juce::Result printToken (juce::String* printedPath);
    /** Prints an eight-pad kit along the Vault's kit scale into a new Vault folder. */
    juce::Result printKit (juce::String* kitFolderPath);

    // Collecting and missing-sample recovery. Message thread; each takes stateLock.
    /** Where collected samples go (into its child "Collected"): QUORVEL_COLLECT_DIR when set, else
        the music folder + "Quorvel Library". Looked up afresh on every call. Any thread. */
    static juce::File getCollectDirectory();
    /** The library's record for the current sample with the edit state written over it (the
        engine's root note, the active loop, trims, fades, curves). */
    SampleMetadata buildMetadata();
    /** Stores the current edit state in the library and marks the root note saved; does nothing
        (and succeeds) without a loaded sample. Fails, leaving the root note's source as it was, when
        the library file could not be written. */
    juce::Result saveMetadata();
    /** Copies the loaded sample into the collect folder's "Collected", saves its metadata there,
        imports the collect folder and reloads from the copy. collectedPath (when not null) receives
        the copy's path once the copy is in place. stateLock is not held while copying, importing or
        reloading. */
    juce::Result collectSample (juce::String* collectedPath);
    /** Enters the missing state: path, name and root note kept for recovery, no sample, edits reset. */
    void markSampleMissing (const juce::String& path, const juce::String& name, int rootNote);
    /** Loads the replacement and keeps the root note of the missing sample. */
    juce::Result recoverMissingFromFile (const juce::File& file);
    /** Recovers from the first file below folder named like the missing one (any letter case). */
    juce::Result recoverMissingFromFolder (const juce::File& folder);
    /** Recovers from the library's first existing sample named like the missing one. */
    bool relocateMissingViaLibrary();

    // The editor's own values
    /** The editor's last scale, kept with the host state. Any thread: state saving reads it on
        the host's thread while the editor writes it. */
    float getGuiScale() const noexcept { return guiScale.load (std::memory_order_relaxed); }
    void setGuiScale (float scale) noexcept { guiScale.store (scale, std::memory_order_relaxed); }
    /** Whether the character drawer is open: a property of the parameter tree's root, so that it
        travels with the host state and user presets. Takes stateLock, under which the state is
        copied and replaced. */
    bool getGruskDrawerOpen();
    void setGruskDrawerOpen (bool open);
    /** Counts the events that may replace the sample: every successful load, every state restore
        and every mark-missing. Lets an editor tell one sample from the next while the sample state
        stays the same. Any thread. */
    uint64_t getSampleGeneration() const noexcept { return currentSample.getGeneration(); }

private:
    friend struct ProcessorInternals; // the tests' view of the members below

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    void installContent();
    void runStartupHooks();
    void waitForMessageThreadCallbacks();
    bool isReverseOn() const noexcept;

    /** Printing's way to render a note of the current sample into a file. */
    Vault::RenderNote renderNoteIntoFile();

    // Under stateLock
    void writeSessionValues (juce::ValueTree& root) const;
    void restoreSessionValues (const juce::ValueTree& root);

    // In construction order.
    juce::AudioProcessorValueTreeState apvts;
    std::atomic<float> guiScale { 1.0f };
    std::unique_ptr<AudioParts> audioParts; // the voice engine, the lofi stage, the output gain
    AudioParts& audio;                      // the same parts, by the name every use has
    juce::AudioFormatManager formatManager;
    FileBackedLibraryStore libraryStore;
    juce::CriticalSection stateLock;
    CurrentSample currentSample;
    PresetBrowser presets;
    Vault vault;
    mutable std::atomic<uint64_t> snapshotsTaken { 0 }; // every look under stateLock an editor takes

    /** Set under stateLock once the destructor runs: a callback that JUCE had already picked when the
        timer stopped returns at once. */
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelProcessor)
};
} // namespace qv
