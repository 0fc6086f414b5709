// The processor's operations on the current sample and on presets, handed to the services that
// hold them.
#include "processor/QuorvelProcessor.h"

#include "processor/AudioParts.h"

namespace qv
{
bool QuorvelProcessor::isReverseOn() const noexcept
{
    const auto* reverse = audio.params.of<ParamIds::reverseOn>();
    return reverse != nullptr && reverse->load() > 0.5f;
}

juce::String QuorvelProcessor::getNoteName (int note)
{
    // The qv:: is needed: inside the class the bare name finds this member first, which would then
    // call itself without end.
    return qv::getNoteName (note);
}

// --- The current sample --------------------------------------------------------------------------

juce::Result QuorvelProcessor::loadSampleFile (const juce::File& file)
{
    return currentSample.load (file);
}

std::shared_ptr<SampleData> QuorvelProcessor::getSampleData() const
{
    return currentSample.getSampleData();
}

std::shared_ptr<SampleData> QuorvelProcessor::getPlaybackSample() const
{
    return currentSample.getPlaybackSample();
}

LoopRegion QuorvelProcessor::getLoopRegion() const
{
    return currentSample.getLoopRegion();
}

void QuorvelProcessor::rebuildPlaybackSample()
{
    currentSample.rebuildPlaybackSample();
}

// Switching on fails when the rebuilt sample has no loop, and the loop is then off again. With no
// sample loaded, switching off fails as well.
juce::Result QuorvelProcessor::setSustainLoop (bool on)
{
    return currentSample.setSustainLoop (on);
}

// The points may come in either order, and setting them also switches the loop on; a NaN or
// infinite point drops the whole call.
void QuorvelProcessor::setLoopPoints (double a, double b)
{
    currentSample.setLoopPoints (a, b);
}

void QuorvelProcessor::setFadeIn (float ms, int curve)
{
    currentSample.setFadeIn (ms, curve);
}

void QuorvelProcessor::setFadeOut (float ms, int curve)
{
    currentSample.setFadeOut (ms, curve);
}

// Besides the trim, this can change the root note, as long as that note was only detected or a
// default.
void QuorvelProcessor::setTrimRange (double start, double end)
{
    currentSample.setTrimRange (start, end);
}

void QuorvelProcessor::setRootNoteOverride (int note)
{
    currentSample.setRootNoteOverride (note);
}

// --- Collecting and recovery ---------------------------------------------------------------------

juce::File QuorvelProcessor::getCollectDirectory()
{
    return CurrentSample::getCollectDirectory();
}

SampleMetadata QuorvelProcessor::buildMetadata()
{
    return currentSample.buildMetadata();
}

// With no sample loaded this reports success and writes nothing, so ok does not prove that a
// record exists.
juce::Result QuorvelProcessor::saveMetadata()
{
    return currentSample.saveMetadata();
}

// Success leaves the collected file as the current sample. collectedPath may be null; it stays
// untouched when the call fails before it gets to loading the target.
juce::Result QuorvelProcessor::collectSample (juce::String* collectedPath)
{
    return currentSample.collect (collectedPath);
}

void QuorvelProcessor::markSampleMissing (const juce::String& path, const juce::String& name, int rootNote)
{
    currentSample.markMissing (path, name, rootNote);
}

juce::Result QuorvelProcessor::recoverMissingFromFile (const juce::File& file)
{
    return currentSample.recoverFromFile (file);
}

juce::Result QuorvelProcessor::recoverMissingFromFolder (const juce::File& folder)
{
    return currentSample.recoverFromFolder (folder);
}

bool QuorvelProcessor::relocateMissingViaLibrary()
{
    return currentSample.relocateViaLibrary();
}

// --- Presets -------------------------------------------------------------------------------------

juce::Array<PresetEntry> QuorvelProcessor::listPresets() const
{
    return presets.listPresets();
}

juce::Result QuorvelProcessor::savePreset (const juce::String& name)
{
    // Saving, loading and stepping presets hold stateLock from start to end; listPresets takes no
    // lock here.
    const juce::ScopedLock lock (stateLock);
    return presets.savePreset (name);
}

juce::Result QuorvelProcessor::loadPresetFile (const juce::File& file)
{
    const juce::ScopedLock lock (stateLock);
    return presets.loadPresetFile (file);
}

juce::Result QuorvelProcessor::stepPreset (int delta)
{
    const juce::ScopedLock lock (stateLock);
    return presets.stepPreset (delta);
}
} // namespace qv
