/*
 * Copies the processor's state into a plain struct under stateLock, so that callers can paint and
 * compare without holding it.
 */
#include "editor/ProcessorView.h"

namespace qv
{
namespace
{
double recordedSeconds (const VaultRecorder& recorder) noexcept
{
    // Without a positive sample rate the length is 0, which avoids dividing by zero; 96000 samples
    // at 48000 give 2.0 seconds.
    const double rate = recorder.sampleRate.load();
    return rate > 0.0 ? (double) recorder.writtenSamples.load() / rate : 0.0;
}
} // namespace

ProcessorView readProcessorView (QuorvelProcessor& processor)
{
    ProcessorView view;
    // Held until the return, so code that takes the lock cannot change the name, path or edits
    // between two reads. Calls made meanwhile may take it again, since juce::CriticalSection is
    // re-entrant.
    const juce::ScopedLock lock (processor.stateLock);

    view.sampleState = processor.sampleState;
    view.sampleGeneration = processor.getSampleGeneration();
    view.sampleName = processor.sampleName;
    view.samplePath = processor.samplePath;
    // Shared ownership keeps the decoded sample alive in the view after the processor replaces it.
    view.sample = processor.loadedSample;

    view.rootNote = processor.engine.rootNote.load();
    view.rootInfo = processor.rootInfo;

    view.trimStart = processor.edits.trimStart;
    view.trimEnd = processor.edits.trimEnd;
    view.fadeInMs = processor.edits.fadeInMs;
    view.fadeOutMs = processor.edits.fadeOutMs;
    view.fadeInCurve = processor.edits.fadeInCurve;
    view.fadeOutCurve = processor.edits.fadeOutCurve;
    view.loopOn = processor.edits.loopOn;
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
    // Refers into the processor and must not outlive it; no lock is taken.
    return processor.formatManager;
}
} // namespace qv
