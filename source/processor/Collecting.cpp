/*
 * Saves a sample's metadata, copies samples into the user's collect folder, and finds samples
 * again whose files have moved. Collecting takes its source path and record under stateLock, then
 * copies, stores the record, imports the folder and loads the copy. A missing sample keeps its
 * path and root note in the processor; the recovery methods search for that path's file name, and
 * both end in recoverMissingFromFile, which loads the hit and puts the root note back.
 */
#include "processor/QuorvelProcessor.h"

#include "library/FolderWalk.h"
#include "platform/Platform.h"

namespace qv
{
namespace
{
// Compares each parent folder in turn: for /Music/Lib/Collected/a.wav and the folder /music/lib,
// the second parent matches. The loop stops at the root, which is its own parent and is not
// compared.
bool isBelowIgnoringCase (const juce::File& file, const juce::File& folder)
{
    const auto folderPath = folder.getFullPathName();
    for (auto parent = file.getParentDirectory(); parent != parent.getParentDirectory();
         parent = parent.getParentDirectory())
        if (parent.getFullPathName().equalsIgnoreCase (folderPath))
            return true;
    return false;
}

// The file a collect writes or reuses. A file already in "Collected" is reused only when it holds
// exactly the same bytes: same name and size is not enough to be the same sample.
juce::File chooseCollectTarget (const juce::File& source, const juce::File& collectRoot, const juce::File& folder)
{
    // A sample already inside the collect folder stays where it is, so collecting it again makes
    // no second copy.
    if (isBelowIgnoringCase (source, collectRoot))
        return source;

    const auto target = folder.getChildFile (source.getFileName());
    if (! target.exists())
        return target;
    if (platform::isExistingFile (target) && target.hasIdenticalContentTo (source))
        return target;
    // The name is taken by different content, or by something that is not a regular file, so a
    // free numbered name is used and nothing is overwritten.
    return target.getNonexistentSibling (true);
}

// Only an absolute path names a file; anything else restored from a project is not looked for.
juce::String missingFileName (const juce::String& samplePath)
{
    // Callers take the empty name to mean that there is nothing to search for.
    return juce::File::isAbsolutePath (samplePath) ? juce::File (samplePath).getFileName() : juce::String();
}
} // namespace

juce::File QuorvelProcessor::getCollectDirectory()
{
    return platform::getPathFromEnvironment ("QUORVEL_COLLECT_DIR",
                                             platform::getMusicDirectory().getChildFile ("Quorvel Library"));
}

// Starts from the stored record, so whatever the root note and the edits do not replace is kept.
// Reads currentSample and editing, so the caller holds stateLock.
SampleMetadata QuorvelProcessor::buildMetadata()
{
    auto record = libraryStore.load (currentSample.path).value_or (SampleMetadata {});
    record.rootNote = audio.engine.rootNote.load();
    writeEditsToMetadata (editing.edits, editing.edits.loopOn ? getLoopRegion() : LoopRegion {}, record);
    return record;
}

juce::Result QuorvelProcessor::saveMetadata()
{
    const juce::ScopedLock sl (stateLock);
    // Having nothing to save counts as success.
    if (currentSample.state != SampleState::loaded || currentSample.path.isEmpty())
        return juce::Result::ok();

    const auto record = buildMetadata();
    if (const auto saved = libraryStore.save (currentSample.path, record); saved.failed())
        return saved;

    // Set after the save has succeeded, so a failed one leaves the displayed origin of the root
    // note unchanged.
    currentSample.rootInfo = { record.rootNote, RootNoteSource::savedMetadata,
                               "saved metadata: " + getNoteName (record.rootNote) };
    return juce::Result::ok();
}

juce::Result QuorvelProcessor::collectSample (juce::String* collectedPath)
{
    juce::File source;
    SampleMetadata record;
    {
        // The lock covers just this snapshot; the copy below can take long and works on the local
        // source and record.
        const juce::ScopedLock sl (stateLock);
        if (currentSample.state != SampleState::loaded || currentSample.path.isEmpty())
            return juce::Result::fail ("No sample loaded.");
        source = juce::File (currentSample.path);
        record = buildMetadata();
    }

    if (! platform::isExistingFile (source))
        return juce::Result::fail ("Source file is gone: " + source.getFileName());

    const auto collectRoot = getCollectDirectory();
    const auto folder = collectRoot.getChildFile ("Collected");
    if (folder.createDirectory().failed() && ! platform::isExistingDirectory (folder))
        return juce::Result::fail ("Could not create " + folder.getFullPathName());

    const auto target = chooseCollectTarget (source, collectRoot, folder);
    // Copies unless the target is the source itself or an existing file, which chooseCollectTarget
    // returns only when its bytes are identical.
    if (! target.getFullPathName().equalsIgnoreCase (source.getFullPathName()) && ! platform::isExistingFile (target))
    {
        if (! source.copyFileTo (target))
        {
            // Removes a partly written copy, which would otherwise occupy the name at the next
            // collect.
            target.deleteFile();
            return juce::Result::fail ("Could not copy into " + folder.getFullPathName());
        }
    }

    // Stored before the load, so the record is already there under the target's path when
    // loadSampleFile runs. A failed save does not stop the import or the load.
    const auto saved = libraryStore.save (target.getFullPathName(), record);
    libraryStore.importFolder (collectRoot, formatManager.getWildcardForAllFormats());

    const auto loaded = loadSampleFile (target);
    if (collectedPath != nullptr)
        *collectedPath = target.getFullPathName();
    // A load error takes precedence over a save error; collectedPath has been set in either case.
    return loaded.failed() ? loaded : saved;
}

// Path and root note are kept for a later recovery, while the audio, loop and edits are dropped.
// The note is clamped to the MIDI range, so 200 becomes 127.
void QuorvelProcessor::markSampleMissing (const juce::String& path, const juce::String& name, int rootNote)
{
    const juce::ScopedLock sl (stateLock);
    currentSample.state = SampleState::missing;
    currentSample.path = path;
    currentSample.name = name;
    currentSample.loaded.reset();
    currentSample.playback.reset();
    editing.activeLoopStart = 0;
    editing.activeLoopEnd = 0;
    editing.edits = {};
    audio.engine.rootNote.store (juce::jlimit (0, 127, rootNote));
    audio.engine.setSample (nullptr);
    bumpSampleGeneration();
}

juce::Result QuorvelProcessor::recoverMissingFromFile (const juce::File& file)
{
    const juce::ScopedLock sl (stateLock);
    // Read before the load and stored again after it, so the session's root note wins over the one
    // found for the file. If the load fails, the method returns without restoring it.
    const auto remembered = juce::jlimit (0, 127, audio.engine.rootNote.load());

    const auto loaded = loadSampleFile (file);
    if (loaded.failed())
        return loaded;

    audio.engine.rootNote.store (remembered);
    currentSample.rootInfo = { remembered, RootNoteSource::savedMetadata,
                               "recovered from session: " + getNoteName (remembered) };
    return juce::Result::ok();
}

juce::Result QuorvelProcessor::recoverMissingFromFolder (const juce::File& folder)
{
    // recoverMissingFromFile takes stateLock again, which works because juce::CriticalSection is
    // re-entrant.
    const juce::ScopedLock sl (stateLock);
    const auto wanted = missingFileName (currentSample.path);
    if (wanted.isEmpty())
        return juce::Result::fail ("No missing sample to locate.");

    const auto hits = findFilesBelow (folder,
                                      [&wanted] (const juce::String& name) { return name.equalsIgnoreCase (wanted); });
    // Matching goes by file name alone, ignoring case; with several hits the first is loaded and
    // the others are not tried.
    if (! hits.isEmpty())
        return recoverMissingFromFile (hits.getFirst());

    return juce::Result::fail ("'" + wanted + "' not found under " + folder.getFileName());
}

bool QuorvelProcessor::relocateMissingViaLibrary()
{
    const juce::ScopedLock sl (stateLock);
    const auto wanted = missingFileName (currentSample.path);
    if (wanted.isEmpty())
        return false;

    const auto path = libraryStore.findPathByFileName (wanted);
    // A library entry can outlive its file, so the path is checked on disk before loading.
    if (! path.has_value() || ! platform::isExistingFile (juce::File (*path)))
        return false;

    return recoverMissingFromFile (juce::File (*path)).wasOk();
}
} // namespace qv
