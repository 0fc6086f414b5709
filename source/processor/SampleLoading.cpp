#include "processor/QuorvelProcessor.h"

#include <cmath>
#include <limits>
#include <new>

namespace qv
{
namespace
{
bool isReverseOn (const QuorvelProcessor& processor) noexcept
{
    const auto* reverse = processor.params.of<ParamIds::reverseOn>();
    return reverse != nullptr && reverse->load() > 0.5f;
}

/** The processor's edit state, as the next playback sample is built from it. */
PlaybackEdits currentEdits (const QuorvelProcessor& processor) noexcept
{
    PlaybackEdits edits;
    edits.trimStart = processor.trimStart;
    edits.trimEnd = processor.trimEnd;
    edits.fadeInMs = processor.fadeInMs;
    edits.fadeOutMs = processor.fadeOutMs;
    edits.fadeInCurve = processor.fadeInCurve;
    edits.fadeOutCurve = processor.fadeOutCurve;
    edits.reversed = isReverseOn (processor);
    edits.loopOn = processor.loopOn;
    edits.manualLoopValid = processor.manualLoopValid;
    edits.manualLoopStart = processor.manualLoopStart;
    edits.manualLoopEnd = processor.manualLoopEnd;
    return edits;
}

/** Makes a built copy the playback sample and hands it to the engine. A loop that was asked for
    but not found switches the loop off. */
void publishPlayback (QuorvelProcessor& processor, PlaybackBuild build)
{
    const auto& sample = *build.sample;
    processor.loopOn = processor.loopOn && sample.hasLoop;
    processor.activeLoopStart = sample.hasLoop ? sample.loopStart : 0;
    processor.activeLoopEnd = sample.hasLoop ? sample.loopEnd : 0;
    processor.playbackLayout = build.layout;
    processor.playbackSample = std::move (build.sample);
    processor.engine.setSample (processor.playbackSample);
}

/** Root note in order of trust: the library's record, the file name, the audio, the default. */
RootNoteInfo chooseRootNote (const SampleData& sample, const std::optional<SampleMetadata>& saved)
{
    if (saved)
        return { saved->rootNote, RootNoteSource::savedMetadata, "saved metadata: " + getNoteName (saved->rootNote) };

    if (auto note = rootNoteFromFileName (sample.name))
        return { *note, RootNoteSource::fileName, "from filename: " + getNoteName (*note) };

    if (auto note = detectRootNote (sample, -1, -1))
        return { *note, RootNoteSource::detected, "detected: " + getNoteName (*note) };

    return { 60, RootNoteSource::defaultNote, "no stable pitch info - default " + getNoteName (60) };
}

/** Library values arrive unchecked: non-finite trims count as unset and non-finite fades as none. */
double savedTrim (double value) noexcept { return std::isfinite (value) ? value : -1.0; }
float savedFade (float value) noexcept { return std::isfinite (value) ? value : 0.0f; }

/** A saved loop point as a frame, clamped while still double so a huge value converts safely. */
int savedLoopFrame (double value) noexcept
{
    return (int) juce::jmin (value, (double) std::numeric_limits<int>::max());
}

/** The edit state a load starts from: the defaults, or what the library remembers. */
PlaybackEdits editsForLoad (const std::optional<SampleMetadata>& saved, bool reversed)
{
    PlaybackEdits edits;
    edits.reversed = reversed;

    if (! saved)
        return edits;

    edits.trimStart = savedTrim (saved->trimStart);
    edits.trimEnd = savedTrim (saved->trimEnd);
    edits.fadeInMs = savedFade (saved->fadeInMs);
    edits.fadeOutMs = savedFade (saved->fadeOutMs);
    edits.fadeInCurve = saved->fadeInCurve;
    edits.fadeOutCurve = saved->fadeOutCurve;
    edits.loopOn = saved->sustainLoop;

    if (std::isfinite (saved->loopStart) && std::isfinite (saved->loopEnd)
        && saved->loopStart >= 0.0 && saved->loopEnd > saved->loopStart)
    {
        edits.manualLoopValid = true;
        edits.manualLoopStart = savedLoopFrame (saved->loopStart);
        edits.manualLoopEnd = savedLoopFrame (saved->loopEnd);
    }

    return edits;
}
} // namespace

juce::Result QuorvelProcessor::loadSampleFile (const juce::File& file)
{
    const juce::ScopedLock lock (stateLock);

    juce::String error;
    auto sample = decodeAudioFile (formatManager, file, error);

    if (sample == nullptr)
        return juce::Result::fail (error);

    // Everything that can fail (or run out of memory) happens before the first member changes, so
    // a failed load leaves the previous sample, its edits and what plays untouched.
    RootNoteInfo root;
    PlaybackEdits edits;
    PlaybackBuild build;

    try
    {
        const auto saved = libraryStore.load (sample->path);
        root = chooseRootNote (*sample, saved);
        edits = editsForLoad (saved, isReverseOn (*this));
        build = buildPlaybackSample (sample, edits);
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Not enough memory to load: " + file.getFileName());
    }

    rootInfo = root;

    loadedSample = sample;
    samplePath = sample->path;
    sampleName = sample->name;
    sampleState = SampleState::loaded;
    currentPresetName.clear();

    trimStart = edits.trimStart;
    trimEnd = edits.trimEnd;
    fadeInMs = edits.fadeInMs;
    fadeOutMs = edits.fadeOutMs;
    fadeInCurve = edits.fadeInCurve;
    fadeOutCurve = edits.fadeOutCurve;
    loopOn = edits.loopOn;
    manualLoopValid = edits.manualLoopValid;

    if (manualLoopValid)
    {
        manualLoopStart = edits.manualLoopStart;
        manualLoopEnd = edits.manualLoopEnd;
    }

    engine.rootNote.store (juce::jlimit (0, 127, root.note));
    publishPlayback (*this, std::move (build));
    bumpSampleGeneration();
    return juce::Result::ok();
}

std::shared_ptr<SampleData> QuorvelProcessor::getSampleData() const
{
    const juce::ScopedLock lock (stateLock);
    return loadedSample;
}

juce::String QuorvelProcessor::getNoteName (int note)
{
    return qv::getNoteName (note);
}

//==============================================================================
// Playback sample and its edits

void QuorvelProcessor::rebuildPlaybackSample()
{
    const juce::ScopedLock lock (stateLock);

    if (sampleState != SampleState::loaded || loadedSample == nullptr)
        return;

    // Out of memory, the previous playback sample simply stays in place.
    try
    {
        publishPlayback (*this, buildPlaybackSample (loadedSample, currentEdits (*this)));
    }
    catch (const std::bad_alloc&)
    {
    }
}

LoopRegion QuorvelProcessor::getLoopRegion() const
{
    const juce::ScopedLock lock (stateLock);

    if (! loopOn)
        return {};

    // The active loop is in frames of the last built copy, so it maps back through the trim range
    // and direction that build used, not through trims that may lie outside the sample.
    if (loadedSample != nullptr && playbackLayout.valid)
        return mapLoopToSource (playbackLayout, activeLoopStart, activeLoopEnd);

    const double offset = std::isfinite (trimStart) ? juce::jmax (trimStart, 0.0) : 0.0;
    return { true, activeLoopStart + offset, activeLoopEnd + offset };
}

juce::Result QuorvelProcessor::setSustainLoop (bool on)
{
    const juce::ScopedLock lock (stateLock);

    if (sampleState != SampleState::loaded || loadedSample == nullptr)
        return juce::Result::fail ("No sample loaded.");

    loopOn = on;
    rebuildPlaybackSample();

    if (on && ! loopOn)
        return juce::Result::fail ("Sample too short or quiet to sustain-loop.");

    return juce::Result::ok();
}

void QuorvelProcessor::setLoopPoints (double a, double b)
{
    const juce::ScopedLock lock (stateLock);

    if (sampleState != SampleState::loaded || loadedSample == nullptr || ! std::isfinite (a) || ! std::isfinite (b))
        return;

    // Points beyond the sample act as its edges; clamping first keeps the int conversion defined.
    const auto frames = (double) loadedSample->buffer.getNumSamples();
    manualLoopStart = (int) juce::jlimit (0.0, frames, juce::jmin (a, b));
    manualLoopEnd = (int) juce::jlimit (0.0, frames, juce::jmax (a, b));
    manualLoopValid = true;
    loopOn = true;
    rebuildPlaybackSample();
}

void QuorvelProcessor::setFadeIn (float ms, int curve)
{
    const juce::ScopedLock lock (stateLock);
    fadeInMs = std::isfinite (ms) && ms > 0.0f ? ms : 0.0f;
    fadeInCurve = juce::jlimit (0, numFadeCurves - 1, curve);
    rebuildPlaybackSample();
}

void QuorvelProcessor::setFadeOut (float ms, int curve)
{
    const juce::ScopedLock lock (stateLock);
    fadeOutMs = std::isfinite (ms) && ms > 0.0f ? ms : 0.0f;
    fadeOutCurve = juce::jlimit (0, numFadeCurves - 1, curve);
    rebuildPlaybackSample();
}

void QuorvelProcessor::setTrimRange (double start, double end)
{
    const juce::ScopedLock lock (stateLock);
    trimStart = std::isfinite (start) ? start : -1.0;
    trimEnd = std::isfinite (end) ? end : -1.0;
    rebuildPlaybackSample();

    const bool rootMayChange = rootInfo.source == RootNoteSource::detected || rootInfo.source == RootNoteSource::defaultNote;

    if (loadedSample == nullptr || ! rootMayChange)
        return;

    const auto frames = (double) loadedSample->buffer.getNumSamples();
    const int first = trimStart < 0.0 ? 0 : (int) juce::jmin (trimStart, frames);
    const int last = trimEnd <= 0.0 ? (int) frames : (int) juce::jmin (trimEnd, frames);

    try
    {
        if (auto note = detectRootNote (*loadedSample, first, last))
        {
            engine.rootNote.store (juce::jlimit (0, 127, *note));
            rootInfo = { *note, RootNoteSource::detected, "detected in region: " + qv::getNoteName (*note) };
        }
    }
    catch (const std::bad_alloc&)
    {
    }
}

void QuorvelProcessor::setRootNoteOverride (int note)
{
    const juce::ScopedLock lock (stateLock);
    const int clamped = juce::jlimit (0, 127, note);
    engine.rootNote.store (clamped);

    if (clamped != rootInfo.note)
        rootInfo = { clamped, RootNoteSource::manualOverride, "manual override (SAVE META to keep)" };
}
} // namespace qv
