#pragma once

#include "processor/QuorvelProcessor.h"

#include <cstdint>
#include <memory>

namespace qv
{
/** What the editor shows of the processor, copied in one section under its stateLock: the window
    reads the processor only through this, its parameter tree and its operations. */
struct ProcessorView
{
    SampleState sampleState = SampleState::none;
    uint64_t sampleGeneration = 0;          // changes when the sample may have been replaced
    juce::String sampleName;
    juce::String samplePath;
    std::shared_ptr<const SampleData> sample;   // the decoded sample; immutable, read after the lock

    int rootNote = 60;                      // the note the engine plays the sample at
    RootNoteInfo rootInfo;

    double trimStart = -1.0;                // source frames; below 0 means the sample's start
    double trimEnd = -1.0;                  // 0 or less means the sample's end
    float fadeInMs = 0.0f;
    float fadeOutMs = 0.0f;
    int fadeInCurve = 0;
    int fadeOutCurve = 0;
    bool loopOn = false;
    LoopRegion loop;                        // in source frames

    juce::String presetName;

    int activeVoices = 0;
    int lastNote = -1;
    float lastVelocity = 0.0f;

    int vaultState = VaultRecorder::idle;
    double vaultSeconds = 0.0;              // of the take being recorded

    /** Frames of the decoded sample; 0 without one. */
    double getFrames() const noexcept { return sample != nullptr ? (double) sample->buffer.getNumSamples() : 0.0; }
};

/** Takes the view. Message thread. */
ProcessorView readProcessorView (QuorvelProcessor& processor);

/** The formats the processor decodes, to test dropped files against. */
const juce::AudioFormatManager& getAudioFormats (QuorvelProcessor& processor) noexcept;
} // namespace qv
