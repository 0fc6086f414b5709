#include "processor/CurrentSample.h"

#include "engine/VoiceEngine.h"
#include "model/StateIds.h"
#include "model/TextLimits.h"
#include "platform/Platform.h"
#include "processor/SavedEdits.h"
#include "processor/StateValues.h"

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

juce::String notEnoughMemoryFor (const juce::File& file)
{
    return "Not enough memory to load: " + file.getFileName();
}

// Only a full path can name the saved file; a relative one would be resolved against whatever
// folder the host happens to run in.
bool isLoadablePath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && platform::isExistingFile (juce::File (path));
}

juce::String savedPath (const juce::ValueTree& current)
{
    return limitLength (current[StateIds::path].toString(), maxPathLength);
}
} // namespace

CurrentSample::CurrentSample (juce::CriticalSection& stateLock, juce::AudioFormatManager& formatsToUse,
                              FileBackedLibraryStore& libraryToUse, VoiceEngine& engineToUse, ReverseSwitch reverseOn)
    : lock (stateLock),
      formats (formatsToUse),
      library (libraryToUse),
      engine (engineToUse),
      isReverseOn (std::move (reverseOn))
{}

// --- Loading -----------------------------------------------------------------------------------

DecodedSample CurrentSample::decode (const juce::File& file) const
{
    DecodedSample decoded;
    decoded.file = file;
    decoded.sample = decodeAudioFile (formats, file, decoded.error);
    if (decoded.sample == nullptr)
        return decoded;

    try
    {
        decoded.saved = library.load (decoded.sample->path);
        decoded.root = chooseRootNote (*decoded.sample, decoded.saved);
    }
    catch (const std::bad_alloc&)
    {
        decoded.sample.reset();
        decoded.error = notEnoughMemoryFor (file);
    }
    return decoded;
}

juce::Result CurrentSample::swapIn (DecodedSample decoded)
{
    const juce::ScopedLock sl (lock);

    if (decoded.sample == nullptr)
        return juce::Result::fail (decoded.error);

    // Everything that can fail (or run out of memory) happens before the first member changes, so
    // a failed load leaves the previous sample, its edits and what plays untouched.
    PlaybackEdits loadEdits;
    PlaybackBuild build;

    try
    {
        // The edit state a load starts from: the defaults, or what the library remembers.
        loadEdits = { editsFromMetadata (decoded.saved), isReverseOn() };
        build = buildPlaybackSample (decoded.sample, loadEdits);
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail (notEnoughMemoryFor (decoded.file));
    }

    rootInfo = decoded.root;

    loaded = decoded.sample;
    path = loaded->path;
    name = loaded->name;
    state = SampleState::loaded;
    if (onLoaded)
        onLoaded();

    edits = loadEdits;
    engine.rootNote.store (juce::jlimit (0, 127, rootInfo.note));
    publishPlayback (std::move (build));
    bumpGeneration();
    return juce::Result::ok();
}

juce::Result CurrentSample::load (const juce::File& file)
{
    return swapIn (decode (file));
}

/** A loop that was asked for but not found switches the loop off. */
void CurrentSample::publishPlayback (PlaybackBuild build)
{
    const auto& sample = *build.sample;
    edits.loopOn = edits.loopOn && sample.hasLoop;
    activeLoopStart = sample.hasLoop ? sample.loopStart : 0;
    activeLoopEnd = sample.hasLoop ? sample.loopEnd : 0;
    layout = build.layout;
    playback = std::move (build.sample);
    engine.setSample (playback);
}

/** The edit state, as the next playback sample is built from it. */
PlaybackEdits CurrentSample::currentPlaybackEdits() const
{
    return { edits, isReverseOn() };
}

// --- What an editor reads ----------------------------------------------------------------------

std::shared_ptr<SampleData> CurrentSample::getSampleData() const
{
    const juce::ScopedLock sl (lock);
    return loaded;
}

std::shared_ptr<SampleData> CurrentSample::getPlaybackSample() const
{
    const juce::ScopedLock sl (lock);
    return playback;
}

std::shared_ptr<SampleData> CurrentSample::getLoadedPlayback() const
{
    const juce::ScopedLock sl (lock);
    return state == SampleState::loaded ? playback : nullptr;
}

juce::String CurrentSample::getName() const
{
    const juce::ScopedLock sl (lock);
    return name;
}

void CurrentSample::copySamplePart (ProcessorSnapshot& snapshot) const
{
    const juce::ScopedLock sl (lock);
    snapshot.sampleGeneration = getGeneration();
    snapshot.sampleName = name;
    snapshot.samplePath = path;
    snapshot.sample = loaded;
}

void CurrentSample::copyInto (ProcessorSnapshot& snapshot) const
{
    const juce::ScopedLock sl (lock);
    // Every replacement of the sample moves the generation under this lock.
    if (getGeneration() != snapshot.sampleGeneration)
        copySamplePart (snapshot);

    snapshot.sampleState = state;
    snapshot.rootNote = engine.rootNote.load();
    snapshot.rootInfo = rootInfo;
    snapshot.edits = edits;
    snapshot.loop = getLoopRegion();
}

// --- The state tree's "CurrentSample" ----------------------------------------------------------

juce::ValueTree CurrentSample::createStateTree() const
{
    const juce::ScopedLock sl (lock);
    if (path.isEmpty())
        return {};

    juce::ValueTree current { StateIds::currentSample };
    current.setProperty (StateIds::path, path, nullptr);
    current.setProperty (StateIds::name, name, nullptr);
    current.setProperty (StateIds::rootNote, engine.rootNote.load(), nullptr);
    writeEditsToState (edits, getLoopRegion(), current);
    return current;
}

std::optional<DecodedSample> CurrentSample::decodeSaved (const juce::ValueTree& current) const
{
    if (! current.isValid() || ! isLoadablePath (savedPath (current)))
        return std::nullopt;
    return decode (juce::File (savedPath (current)));
}

void CurrentSample::restore (const juce::ValueTree& current, std::optional<DecodedSample> decoded)
{
    const juce::ScopedLock sl (lock);
    if (! current.isValid())
    {
        unload();
        return;
    }

    const auto savedName = limitLength (current[StateIds::name].toString(), maxNameLength);
    const auto savedRoot = readInt (current, StateIds::rootNote, 60, 60);

    // A file that cannot be loaded keeps its path, name and root for recovery; its edits are dropped.
    if (decoded.has_value() && swapIn (std::move (*decoded)).wasOk())
        applySavedEdits (current, savedRoot);
    else
        markMissing (savedPath (current), savedName, savedRoot);
}

void CurrentSample::unload()
{
    state = SampleState::none;
    path.clear();
    name.clear();
    loaded.reset();
    playback.reset();
    engine.setSample ({});
}

void CurrentSample::applySavedEdits (const juce::ValueTree& current, int root)
{
    engine.rootNote.store (juce::jlimit (0, 127, root));
    rootInfo = { root, RootNoteSource::savedMetadata, "from session state: " + getNoteName (root) };

    // Damaged values keep what the load just set: the library's edits or the defaults.
    edits = readEditsFromState (current, edits);
    rebuildPlaybackSample();
}

void CurrentSample::markMissing (const juce::String& missingPath, const juce::String& missingName, int rootNote)
{
    const juce::ScopedLock sl (lock);
    state = SampleState::missing;
    path = missingPath;
    name = missingName;
    loaded.reset();
    playback.reset();
    activeLoopStart = 0;
    activeLoopEnd = 0;
    edits = {};
    engine.rootNote.store (juce::jlimit (0, 127, rootNote));
    engine.setSample (nullptr);
    bumpGeneration();
}
} // namespace qv
