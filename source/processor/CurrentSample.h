#pragma once

// The current sample: loading it, its edits and the playback copy built from them, what the
// library and the state tree keep of it, collecting it, and recovering it when a restored state
// names a file that is gone. A file is decoded before the processor's stateLock is taken and
// swapped in under it, so that a load on one thread never holds up the others for the decode.
// Every other call takes that lock (handed in) itself.
#include "engine/PlaybackSample.h"
#include "engine/RootNote.h"
#include "engine/SampleData.h"
#include "library/FileBackedLibraryStore.h"
#include "processor/ProcessorSnapshot.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qv
{
class VoiceEngine;

/** A file decoded with its saved record and its root note, ready to be swapped in. */
struct DecodedSample
{
    juce::File file;
    std::shared_ptr<SampleData> sample; // empty when the file could not be decoded
    std::optional<SampleMetadata> saved;
    RootNoteInfo root;
    juce::String error; // why there is no sample
};

class CurrentSample
{
public:
    /** Whether the playback copy is to be reversed (the "reverseOn" parameter). */
    using ReverseSwitch = std::function<bool()>;

    CurrentSample (juce::CriticalSection& stateLock, juce::AudioFormatManager& formats, FileBackedLibraryStore& library,
                   VoiceEngine& engine, ReverseSwitch reverseOn);

    /** Called under the lock whenever a file is loaded: a sample loaded is no preset's any more. */
    std::function<void()> onLoaded;

    // Loading. Decoding takes no lock of ours; swapping in takes stateLock.
    /** Decodes the file and chooses its root note. Any thread but the audio thread. */
    DecodedSample decode (const juce::File& file) const;
    /** Makes the decoded sample the current one, with the library's saved edits, and hands the new
        playback copy to the engine. A failure changes nothing. */
    juce::Result swapIn (DecodedSample decoded);
    /** decode, then swapIn. */
    juce::Result load (const juce::File& file);

    // What an editor reads. Each takes stateLock.
    std::shared_ptr<SampleData> getSampleData() const;
    std::shared_ptr<SampleData> getPlaybackSample() const;
    /** The playback copy while a sample is loaded; empty otherwise. */
    std::shared_ptr<SampleData> getLoadedPlayback() const;
    juce::String getName() const;
    LoopRegion getLoopRegion() const;
    /** Copies the sample's name, path, record and generation into a snapshot. */
    void copySamplePart (ProcessorSnapshot& snapshot) const;
    /** Brings the sample's part of a snapshot up to date (the record only when the generation moved). */
    void copyInto (ProcessorSnapshot& snapshot) const;
    /** Counts the events that may replace the sample. Any thread. */
    uint64_t getGeneration() const noexcept { return generation.load (std::memory_order_acquire); }
    void bumpGeneration() noexcept { generation.fetch_add (1, std::memory_order_acq_rel); }

    // Edits. Each takes stateLock; see QuorvelProcessor for what each does.
    void rebuildPlaybackSample();
    juce::Result setSustainLoop (bool on);
    void setLoopPoints (double a, double b);
    void setFadeIn (float ms, int curve);
    void setFadeOut (float ms, int curve);
    void setTrimRange (double start, double end);
    void setRootNoteOverride (int note);

    // The state tree's "CurrentSample". Under stateLock.
    /** The child the state tree keeps; invalid without a sample path. */
    juce::ValueTree createStateTree() const;
    /** Decodes the sample a saved "CurrentSample" names, when it names a file that exists: before
        stateLock, so that a restore decodes while the editor goes on reading. */
    std::optional<DecodedSample> decodeSaved (const juce::ValueTree& current) const;
    /** Applies a saved "CurrentSample" (none: no sample) with what decodeSaved gave; a sample that
        could not be loaded is kept as missing. */
    void restore (const juce::ValueTree& current, std::optional<DecodedSample> decoded);

    // The library, collecting and recovery. Each takes stateLock (collecting only in parts).
    /** QUORVEL_COLLECT_DIR when set, else the music folder + "Quorvel Library". Any thread. */
    static juce::File getCollectDirectory();
    SampleMetadata buildMetadata();
    juce::Result saveMetadata();
    juce::Result collect (juce::String* collectedPath);
    void markMissing (const juce::String& path, const juce::String& name, int rootNote);
    juce::Result recoverFromFile (const juce::File& file);
    juce::Result recoverFromFolder (const juce::File& folder);
    bool relocateViaLibrary();

private:
    friend struct ProcessorInternals; // the tests' view of the members below

    // Under stateLock
    /** A sample is loaded (not missing), with its decoded audio. */
    bool isLoaded() const noexcept { return state == SampleState::loaded && loaded != nullptr; }
    PlaybackEdits currentPlaybackEdits() const;
    void publishPlayback (PlaybackBuild build);
    void unload();
    void applySavedEdits (const juce::ValueTree& current, int root);

    juce::CriticalSection& lock;
    juce::AudioFormatManager& formats;
    FileBackedLibraryStore& library;
    VoiceEngine& engine;
    ReverseSwitch isReverseOn;

    SampleState state = SampleState::none;
    juce::String path;
    juce::String name;
    RootNoteInfo rootInfo;
    std::shared_ptr<SampleData> loaded;   // as decoded
    std::shared_ptr<SampleData> playback; // the built copy the engine was handed
    PlaybackLayout layout;                // where that copy was cut from; getLoopRegion inverts with it
    SampleEdits edits;
    int activeLoopStart = 0; // in frames of the playback copy
    int activeLoopEnd = 0;
    std::atomic<uint64_t> generation { 0 };

    JUCE_DECLARE_NON_COPYABLE (CurrentSample)
};
} // namespace qv
