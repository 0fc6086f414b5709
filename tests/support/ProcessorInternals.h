#pragma once

// The tests' view of a processor's private members, by the names the tests know them by: for
// checks of what no operation reports (the engine's hand-over, the recorder, the IO thread) and
// for setting up states an operation cannot reach. The engine and the character stage are only
// named here: a test that reaches into them includes their headers.
#include "processor/QuorvelProcessor.h"

namespace qv
{
class LofiProcessor;
class VoiceEngine;

struct ProcessorInternals
{
    explicit ProcessorInternals (QuorvelProcessor& p);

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
