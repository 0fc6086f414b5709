/*
 * Takes a snapshot of the processor for the editor, holding stateLock across the whole copy so
 * that the fields it guards belong to the same moment.
 */
#include "editor/ProcessorView.h"

namespace qv
{
namespace
{
// A rate of 0 or less gives 0 seconds rather than a division by zero; 96000 samples written at a
// rate of 48000 give 2.0.
double recordedSeconds (const VaultRecorder& recorder) noexcept
{
    const double rate = recorder.sampleRate.load();
    return rate > 0.0 ? (double) recorder.writtenSamples.load() / rate : 0.0;
}
} // namespace

ProcessorView readProcessorView (QuorvelProcessor& processor)
{
    ProcessorView view;
    const juce::ScopedLock lock (processor.stateLock);

    view.sampleState = processor.sampleState;
    view.sampleGeneration = processor.getSampleGeneration();
    view.sampleName = processor.sampleName;
    view.samplePath = processor.samplePath;
    // Copying the shared pointer keeps this decoded sample alive for the view's owner after the
    // lock is released, even if the processor then moves on to another one.
    view.sample = processor.loadedSample;

    view.rootNote = processor.engine.rootNote.load();
    view.rootInfo = processor.rootInfo;

    view.trimStart = processor.trimStart;
    view.trimEnd = processor.trimEnd;
    view.fadeInMs = processor.fadeInMs;
    view.fadeOutMs = processor.fadeOutMs;
    view.fadeInCurve = processor.fadeInCurve;
    view.fadeOutCurve = processor.fadeOutCurve;
    view.loopOn = processor.loopOn;
    view.loop = processor.getLoopRegion();

    view.presetName = processor.currentPresetName;

    view.activeVoices = processor.engine.activeVoiceCount.load();
    view.lastNote = processor.engine.lastPlayedNote.load();
    view.lastVelocity = processor.engine.lastVelocity.load();

    view.vaultState = processor.vaultRecorder.state.load();
    view.vaultSeconds = recordedSeconds (processor.vaultRecorder);
    return view;
}

const juce::AudioFormatManager& getAudioFormats (QuorvelProcessor& processor) noexcept
{
    return processor.formatManager;
}
} // namespace qv
