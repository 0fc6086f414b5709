#pragma once

#include "engine/RootNote.h"
#include "engine/SampleData.h"
#include "engine/SampleEdits.h"
#include "vault/VaultRecorder.h"

#include <cstdint>
#include <memory>

namespace qv
{
/** The processor's state of the current sample. */
enum class SampleState : int
{
    none = 0,
    loaded = 1,
    missing = 2 // restored state named a file that failed to load; path, name and root are kept
};

/** What an editor shows of the processor, copied in one section under its stateLock by
    QuorvelProcessor::takeSnapshot, or brought up to date by QuorvelProcessor::updateSnapshot. A
    copy: nothing in it changes but through those two, and the only thing it shares is the decoded
    sample, a record that never changes once published. Any thread may read it. */
struct ProcessorSnapshot
{
    SampleState sampleState = SampleState::none;
    uint64_t sampleGeneration = 0; // changes when the sample may have been replaced

    // The sample's part: copied again only when the generation has changed.
    juce::String sampleName;
    juce::String samplePath;
    std::shared_ptr<const SampleData> sample; // the decoded sample; empty without one

    int rootNote = 60; // the note the engine plays the sample at
    RootNoteInfo rootInfo;

    SampleEdits edits;
    LoopRegion loop; // the active loop, in source frames

    juce::String presetName; // empty outside preset browsing

    // Published by the audio thread and the Vault recorder as atomics: read without stateLock.
    int activeVoices = 0;
    int lastNote = -1;
    float lastVelocity = 0.0f;

    int vaultState = VaultRecorder::idle;
    double vaultSeconds = 0.0; // of the take being recorded

    /** Frames of the decoded sample; 0 without one. */
    double getFrames() const noexcept { return sample != nullptr ? (double) sample->buffer.getNumSamples() : 0.0; }
};
} // namespace qv
