#pragma once

// The tests' view of a processor's private members, by the names the tests know them by: for
// checks of what no operation reports (the engine's hand-over, the recorder, the IO thread) and
// for setting up states an operation cannot reach.
#include "processor/QuorvelProcessor.h"

namespace qv
{
struct ProcessorInternals
{
    explicit ProcessorInternals (QuorvelProcessor& p)
        : apvts (p.apvts),
          engine (p.audio.engine),
          lofi (p.audio.lofi),
          reversePending (p.audio.reversePending),
          guiScale (p.guiScale),
          formatManager (p.formatManager),
          stateLock (p.stateLock),
          sampleState (p.currentSample.state),
          rootInfo (p.currentSample.rootInfo),
          samplePath (p.currentSample.path),
          sampleName (p.currentSample.name),
          loadedSample (p.currentSample.loaded),
          playbackSample (p.currentSample.playback),
          edits (p.editing.edits),
          activeLoopStart (p.editing.activeLoopStart),
          activeLoopEnd (p.editing.activeLoopEnd),
          currentPresetName (p.presets.currentName),
          currentPresetFile (p.presets.currentFile),
          presetSnapshot (p.presets.snapshot),
          vaultThread (p.vaultData.thread),
          vaultRecorder (p.vaultData.recorder),
          takeFinaliser (p.vaultData.finaliser),
          takes (p.vaultData.takes),
          vaultSettings (p.vaultData.settings),
          snapshotsTaken (p.snapshotsTaken)
    {}

    juce::AudioProcessorValueTreeState& apvts;
    VoiceEngine& engine;
    LofiProcessor& lofi;
    std::atomic<bool>& reversePending;
    std::atomic<float>& guiScale;
    juce::AudioFormatManager& formatManager;
    juce::CriticalSection& stateLock;
    SampleState& sampleState;
    RootNoteInfo& rootInfo;
    juce::String& samplePath;
    juce::String& sampleName;
    std::shared_ptr<SampleData>& loadedSample;
    std::shared_ptr<SampleData>& playbackSample;
    SampleEdits& edits;
    int& activeLoopStart;
    int& activeLoopEnd;
    juce::String& currentPresetName;
    juce::File& currentPresetFile;
    juce::ValueTree& presetSnapshot;
    juce::TimeSliceThread& vaultThread;
    VaultRecorder& vaultRecorder;
    TakeFinaliser& takeFinaliser;
    std::vector<TakeInfo>& takes;
    VaultSettings& vaultSettings;
    std::atomic<uint64_t>& snapshotsTaken;
};

namespace test
{
inline ProcessorInternals internals (QuorvelProcessor& processor)
{
    return ProcessorInternals (processor);
}
} // namespace test
} // namespace qv
