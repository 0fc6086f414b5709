/*
 * Applies edits to the current sample and keeps the playback copy in step with them. The setters
 * clean their input, store it in edits and call rebuildPlaybackSample, which builds a new copy
 * from the untouched loaded sample and publishes it. They hold the lock throughout and rely on it
 * being re-entrant, as the rebuild takes it again.
 */
#include "processor/CurrentSample.h"

#include "engine/VoiceEngine.h"

#include <cmath>
#include <new>

namespace qv
{
void CurrentSample::rebuildPlaybackSample()
{
    const juce::ScopedLock sl (lock);

    if (! isLoaded())
        return;

    // Out of memory, the previous playback sample simply stays in place.
    try
    {
        // The build finishes before publishing starts, so running out of memory in it leaves
        // nothing half replaced.
        publishPlayback (buildPlaybackSample (loaded, currentPlaybackEdits()));
    }
    catch (const std::bad_alloc&)
    {}
}

LoopRegion CurrentSample::getLoopRegion() const
{
    const juce::ScopedLock sl (lock);

    if (! edits.loopOn)
        return {};

    // The active loop is in frames of the last built copy, so it maps back through the trim range
    // and direction that build used, not through trims that may lie outside the sample.
    if (loaded != nullptr && layout.valid)
        return mapLoopToSource (layout, activeLoopStart, activeLoopEnd);

    // Without a usable layout only the trim start is added: a loop at 50 to 200 with a trim start
    // of 100 gives 150 to 300.
    const double offset = std::isfinite (edits.trimStart) ? juce::jmax (edits.trimStart, 0.0) : 0.0;
    return { true, activeLoopStart + offset, activeLoopEnd + offset };
}

juce::Result CurrentSample::setSustainLoop (bool on)
{
    const juce::ScopedLock sl (lock);

    if (! isLoaded())
        return juce::Result::fail ("No sample loaded.");

    edits.loopOn = on;
    rebuildPlaybackSample();

    // The flag is read again because the rebuild can clear it when it finds no loop.
    if (on && ! edits.loopOn)
        return juce::Result::fail ("Sample too short or quiet to sustain-loop.");

    return juce::Result::ok();
}

void CurrentSample::setLoopPoints (double a, double b)
{
    const juce::ScopedLock sl (lock);

    if (! isLoaded() || ! std::isfinite (a) || ! std::isfinite (b))
        return;

    // Points beyond the sample act as its edges; clamping first keeps the int conversion defined.
    const auto frames = (double) loaded->buffer.getNumSamples();
    // With 1000 frames, the points 900 and -5 become a loop from 0 to 900.
    edits.manualLoopStart = (int) juce::jlimit (0.0, frames, juce::jmin (a, b));
    edits.manualLoopEnd = (int) juce::jlimit (0.0, frames, juce::jmax (a, b));
    edits.manualLoopValid = true;
    edits.loopOn = true;
    rebuildPlaybackSample();
}

void CurrentSample::setFadeIn (float ms, int curve)
{
    const juce::ScopedLock sl (lock);
    // Negative, NaN and infinite lengths become 0, meaning no fade. The value is stored even with
    // no sample loaded; only the rebuild is skipped then.
    edits.fadeInMs = std::isfinite (ms) && ms > 0.0f ? ms : 0.0f;
    edits.fadeInCurve = juce::jlimit (0, numFadeCurves - 1, curve);
    rebuildPlaybackSample();
}

void CurrentSample::setFadeOut (float ms, int curve)
{
    const juce::ScopedLock sl (lock);
    edits.fadeOutMs = std::isfinite (ms) && ms > 0.0f ? ms : 0.0f;
    edits.fadeOutCurve = juce::jlimit (0, numFadeCurves - 1, curve);
    rebuildPlaybackSample();
}

void CurrentSample::setTrimRange (double start, double end)
{
    const juce::ScopedLock sl (lock);
    edits.trimStart = std::isfinite (start) ? start : -1.0;
    edits.trimEnd = std::isfinite (end) ? end : -1.0;
    rebuildPlaybackSample();

    // A note from metadata, the file name or the user outranks detection, so a new trim leaves it
    // alone.
    const bool rootMayChange = rootInfo.source == RootNoteSource::detected
                               || rootInfo.source == RootNoteSource::defaultNote;

    if (loaded == nullptr || ! rootMayChange)
        return;

    const auto frames = (double) loaded->buffer.getNumSamples();
    // With 1000 frames, a trim of 200 to 5000 examines 200 to 1000; an unset trim of -1 and -1
    // examines 0 to 1000.
    const int first = edits.trimStart < 0.0 ? 0 : (int) juce::jmin (edits.trimStart, frames);
    const int last = edits.trimEnd <= 0.0 ? (int) frames : (int) juce::jmin (edits.trimEnd, frames);

    try
    {
        // If no note is detected in the region, the previous one stays.
        if (auto note = detectRootNote (*loaded, first, last))
        {
            engine.rootNote.store (juce::jlimit (0, 127, *note));
            rootInfo = { *note, RootNoteSource::detected, "detected in region: " + getNoteName (*note) };
        }
    }
    catch (const std::bad_alloc&)
    {}
}

void CurrentSample::setRootNoteOverride (int note)
{
    const juce::ScopedLock sl (lock);
    const int clamped = juce::jlimit (0, 127, note);
    engine.rootNote.store (clamped);

    // Choosing the note already in use keeps its source: confirming a default 60 leaves it a
    // default, so a later trim can still replace it.
    if (clamped != rootInfo.note)
        rootInfo = { clamped, RootNoteSource::manualOverride, "manual override (SAVE META to keep)" };
}
} // namespace qv
