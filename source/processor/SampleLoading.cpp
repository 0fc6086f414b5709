#include "processor/QuorvelProcessor.h"

#include <cmath>
#include <new>

namespace qv
{
namespace
{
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

} // namespace

bool QuorvelProcessor::isReverseOn() const noexcept
{
    const auto* reverse = audio.params.of<ParamIds::reverseOn>();
    return reverse != nullptr && reverse->load() > 0.5f;
}

/** The processor's edit state, as the next playback sample is built from it. */
PlaybackEdits QuorvelProcessor::currentPlaybackEdits() const noexcept
{
    return { editing.edits, isReverseOn() };
}

/** A loop that was asked for but not found switches the loop off. */
void QuorvelProcessor::publishPlayback (PlaybackBuild build)
{
    const auto& sample = *build.sample;
    editing.edits.loopOn = editing.edits.loopOn && sample.hasLoop;
    editing.activeLoopStart = sample.hasLoop ? sample.loopStart : 0;
    editing.activeLoopEnd = sample.hasLoop ? sample.loopEnd : 0;
    currentSample.layout = build.layout;
    currentSample.playback = std::move (build.sample);
    audio.engine.setSample (currentSample.playback);
}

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
    PlaybackEdits loadEdits;
    PlaybackBuild build;

    try
    {
        const auto saved = libraryStore.load (sample->path);
        root = chooseRootNote (*sample, saved);
        // The edit state a load starts from: the defaults, or what the library remembers.
        loadEdits = { editsFromMetadata (saved), isReverseOn() };
        build = buildPlaybackSample (sample, loadEdits);
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Not enough memory to load: " + file.getFileName());
    }

    currentSample.rootInfo = root;

    currentSample.loaded = sample;
    currentSample.path = sample->path;
    currentSample.name = sample->name;
    currentSample.state = SampleState::loaded;
    presets.currentName.clear();

    editing.edits = loadEdits;
    audio.engine.rootNote.store (juce::jlimit (0, 127, root.note));
    publishPlayback (std::move (build));
    bumpSampleGeneration();
    return juce::Result::ok();
}

std::shared_ptr<SampleData> QuorvelProcessor::getSampleData() const
{
    const juce::ScopedLock lock (stateLock);
    return currentSample.loaded;
}

std::shared_ptr<SampleData> QuorvelProcessor::getPlaybackSample() const
{
    const juce::ScopedLock lock (stateLock);
    return currentSample.playback;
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

    if (currentSample.state != SampleState::loaded || currentSample.loaded == nullptr)
        return;

    // Out of memory, the previous playback sample simply stays in place.
    try
    {
        publishPlayback (buildPlaybackSample (currentSample.loaded, currentPlaybackEdits()));
    }
    catch (const std::bad_alloc&)
    {}
}

LoopRegion QuorvelProcessor::getLoopRegion() const
{
    const juce::ScopedLock lock (stateLock);

    if (! editing.edits.loopOn)
        return {};

    // The active loop is in frames of the last built copy, so it maps back through the trim range
    // and direction that build used, not through trims that may lie outside the sample.
    if (currentSample.loaded != nullptr && currentSample.layout.valid)
        return mapLoopToSource (currentSample.layout, editing.activeLoopStart, editing.activeLoopEnd);

    const double offset = std::isfinite (editing.edits.trimStart) ? juce::jmax (editing.edits.trimStart, 0.0) : 0.0;
    return { true, editing.activeLoopStart + offset, editing.activeLoopEnd + offset };
}

juce::Result QuorvelProcessor::setSustainLoop (bool on)
{
    const juce::ScopedLock lock (stateLock);

    if (currentSample.state != SampleState::loaded || currentSample.loaded == nullptr)
        return juce::Result::fail ("No sample loaded.");

    editing.edits.loopOn = on;
    rebuildPlaybackSample();

    if (on && ! editing.edits.loopOn)
        return juce::Result::fail ("Sample too short or quiet to sustain-loop.");

    return juce::Result::ok();
}

void QuorvelProcessor::setLoopPoints (double a, double b)
{
    const juce::ScopedLock lock (stateLock);

    if (currentSample.state != SampleState::loaded || currentSample.loaded == nullptr || ! std::isfinite (a)
        || ! std::isfinite (b))
        return;

    // Points beyond the sample act as its edges; clamping first keeps the int conversion defined.
    const auto frames = (double) currentSample.loaded->buffer.getNumSamples();
    editing.edits.manualLoopStart = (int) juce::jlimit (0.0, frames, juce::jmin (a, b));
    editing.edits.manualLoopEnd = (int) juce::jlimit (0.0, frames, juce::jmax (a, b));
    editing.edits.manualLoopValid = true;
    editing.edits.loopOn = true;
    rebuildPlaybackSample();
}

void QuorvelProcessor::setFadeIn (float ms, int curve)
{
    const juce::ScopedLock lock (stateLock);
    editing.edits.fadeInMs = std::isfinite (ms) && ms > 0.0f ? ms : 0.0f;
    editing.edits.fadeInCurve = juce::jlimit (0, numFadeCurves - 1, curve);
    rebuildPlaybackSample();
}

void QuorvelProcessor::setFadeOut (float ms, int curve)
{
    const juce::ScopedLock lock (stateLock);
    editing.edits.fadeOutMs = std::isfinite (ms) && ms > 0.0f ? ms : 0.0f;
    editing.edits.fadeOutCurve = juce::jlimit (0, numFadeCurves - 1, curve);
    rebuildPlaybackSample();
}

void QuorvelProcessor::setTrimRange (double start, double end)
{
    const juce::ScopedLock lock (stateLock);
    editing.edits.trimStart = std::isfinite (start) ? start : -1.0;
    editing.edits.trimEnd = std::isfinite (end) ? end : -1.0;
    rebuildPlaybackSample();

    const bool rootMayChange = currentSample.rootInfo.source == RootNoteSource::detected
                               || currentSample.rootInfo.source == RootNoteSource::defaultNote;

    if (currentSample.loaded == nullptr || ! rootMayChange)
        return;

    const auto frames = (double) currentSample.loaded->buffer.getNumSamples();
    const int first = editing.edits.trimStart < 0.0 ? 0 : (int) juce::jmin (editing.edits.trimStart, frames);
    const int last = editing.edits.trimEnd <= 0.0 ? (int) frames : (int) juce::jmin (editing.edits.trimEnd, frames);

    try
    {
        if (auto note = detectRootNote (*currentSample.loaded, first, last))
        {
            audio.engine.rootNote.store (juce::jlimit (0, 127, *note));
            currentSample.rootInfo = { *note, RootNoteSource::detected, "detected in region: " + qv::getNoteName (*note) };
        }
    }
    catch (const std::bad_alloc&)
    {}
}

void QuorvelProcessor::setRootNoteOverride (int note)
{
    const juce::ScopedLock lock (stateLock);
    const int clamped = juce::jlimit (0, 127, note);
    audio.engine.rootNote.store (clamped);

    if (clamped != currentSample.rootInfo.note)
        currentSample.rootInfo = { clamped, RootNoteSource::manualOverride, "manual override (SAVE META to keep)" };
}
} // namespace qv
