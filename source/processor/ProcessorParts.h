#pragma once

// The groups of QuorvelProcessor's private state, each with the rule for the threads that touch
// it. QuorvelProcessor.h includes it for its private members; nothing else should.
#include "engine/LofiProcessor.h"
#include "engine/RootNote.h"
#include "engine/SampleData.h"
#include "engine/VaultRecorder.h"
#include "engine/VoiceEngine.h"
#include "processor/Parameters.h"
#include "processor/PlaybackSample.h"
#include "processor/ProcessorSnapshot.h"
#include "processor/TakeFinaliser.h"
#include "processor/VaultFiles.h"

#include <atomic>
#include <memory>
#include <vector>

namespace qv
{
/** The current sample and the copy that plays. Under stateLock. */
struct CurrentSample
{
    SampleState state = SampleState::none;
    juce::String path;
    juce::String name;
    RootNoteInfo rootInfo;
    std::shared_ptr<SampleData> loaded;   // as decoded
    std::shared_ptr<SampleData> playback; // the built copy the engine was handed
    PlaybackLayout layout;                // where that copy was cut from; getLoopRegion inverts with it
};

/** The user's edits of the current sample and the loop the last build found. Under stateLock. */
struct EditState
{
    SampleEdits edits;
    int activeLoopStart = 0; // in frames of the playback copy
    int activeLoopEnd = 0;
};

/** Preset browsing: the current preset and the state from before browsing. Under stateLock. */
struct PresetBrowsing
{
    juce::String currentName;
    juce::File currentFile; // stepping goes by file, since several presets can carry one name
    juce::ValueTree snapshot;
};

/** The Vault: the recorder (fed on the audio thread), the IO thread that files takes and what
    the message thread lists. Everything but the recorder's feed under stateLock. */
struct VaultParts
{
    juce::TimeSliceThread thread { "Quorvel Vault IO" };
    VaultRecorder recorder;
    TakeFinaliser finaliser { thread };
    std::vector<TakeInfo> takes;
    VaultSettings settings;
    FiledTake pendingMessage; // the take last filed, until the editor takes it
};

/** What the audio thread uses: the engine, the character stage, the output gain and the
    parameters' raw values. The reverse switch's changes from other threads wait here for the timer. */
struct AudioParts
{
    VoiceEngine engine;
    LofiProcessor lofi;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoother;
    RawParameterValues params;
    std::atomic<bool> reversePending { false };
};
} // namespace qv
