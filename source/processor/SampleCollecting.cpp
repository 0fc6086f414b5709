/*
 * Stores the current sample's metadata, gathers the sample into the collect folder and finds a
 * missing one again. Collecting takes a snapshot of path and metadata under the lock, copies the
 * file without it, then saves the record under the new path before loading from there. Both
 * searches for a missing sample go by file name alone and hand their hit to recoverFromFile, which
 * loads it and puts the session's root note back.
 */
#include "processor/CurrentSample.h"

#include "engine/VoiceEngine.h"
#include "library/FolderWalk.h"
#include "platform/Platform.h"
#include "processor/SavedEdits.h"

namespace qv
{
namespace
{
// Climbs from the file's parent until a directory is its own parent, which marks the file system
// root; that root itself is not compared. With folder /music/lib, the file
// /Music/Lib/Collected/a.wav matches at the second step.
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
    // A sample already inside the collect folder stays where it is; collect then sees equal paths
    // and skips the copy.
    if (isBelowIgnoringCase (source, collectRoot))
        return source;

    const auto target = folder.getChildFile (source.getFileName());
    if (! target.exists())
        return target;
    if (platform::isExistingFile (target) && target.hasIdenticalContentTo (source))
        return target;
    // The name is taken by something else, so a numbered one is used: kick.wav becomes kick
    // (2).wav.
    return target.getNonexistentSibling (true);
}

// Only an absolute path names a file; anything else restored from a project is not looked for.
juce::String missingFileName (const juce::String& samplePath)
{
    return juce::File::isAbsolutePath (samplePath) ? juce::File (samplePath).getFileName() : juce::String();
}
} // namespace

juce::File CurrentSample::getCollectDirectory()
{
    return platform::getPathFromEnvironment ("QUORVEL_COLLECT_DIR",
                                             platform::getMusicDirectory().getChildFile ("Quorvel Library"));
}

SampleMetadata CurrentSample::buildMetadata()
{
    const juce::ScopedLock sl (lock);
    // Starting from the stored record keeps whatever the root note and the edits below do not
    // overwrite. The lock is re-entrant, so callers may already hold it.
    auto record = library.load (path).value_or (SampleMetadata {});
    record.rootNote = engine.rootNote.load();
    writeEditsToMetadata (edits, edits.loopOn ? getLoopRegion() : LoopRegion {}, record);
    return record;
}

juce::Result CurrentSample::saveMetadata()
{
    const juce::ScopedLock sl (lock);
    if (state != SampleState::loaded || path.isEmpty())
        return juce::Result::ok();

    const auto record = buildMetadata();
    if (const auto saved = library.save (path, record); saved.failed())
        return saved;

    // Changed only after a successful save. With this source, setTrimRange no longer replaces the
    // root note by detection.
    rootInfo = { record.rootNote, RootNoteSource::savedMetadata, "saved metadata: " + getNoteName (record.rootNote) };
    return juce::Result::ok();
}

juce::Result CurrentSample::collect (juce::String* collectedPath)
{
    juce::File source;
    SampleMetadata record;
    {
        const juce::ScopedLock sl (lock);
        if (state != SampleState::loaded || path.isEmpty())
            return juce::Result::fail ("No sample loaded.");
        source = juce::File (path);
        record = buildMetadata();
    }

    if (! platform::isExistingFile (source))
        return juce::Result::fail ("Source file is gone: " + source.getFileName());

    const auto collectRoot = getCollectDirectory();
    const auto folder = collectRoot.getChildFile ("Collected");
    // A failed create does not matter if the directory is there anyway.
    if (folder.createDirectory().failed() && ! platform::isExistingDirectory (folder))
        return juce::Result::fail ("Could not create " + folder.getFullPathName());

    const auto target = chooseCollectTarget (source, collectRoot, folder);
    if (! target.getFullPathName().equalsIgnoreCase (source.getFullPathName()) && ! platform::isExistingFile (target))
    {
        if (! source.copyFileTo (target))
        {
            // A partial file left here would differ from the source, and the next collect would
            // move on to a numbered name.
            target.deleteFile();
            return juce::Result::fail ("Could not copy into " + folder.getFullPathName());
        }
    }

    // A failed save does not stop the load; its result is returned at the end unless loading fails
    // too, which takes precedence.
    const auto saved = library.save (target.getFullPathName(), record);
    library.importFolder (collectRoot, formats.getWildcardForAllFormats());

    const auto loaded = load (target);
    if (collectedPath != nullptr)
        *collectedPath = target.getFullPathName();
    return loaded.failed() ? loaded : saved;
}

juce::Result CurrentSample::recoverFromFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    // Read before load, so that the session's note survives whatever root note loading sets.
    const auto remembered = juce::jlimit (0, 127, engine.rootNote.load());

    const auto loaded = load (file);
    if (loaded.failed())
        return loaded;

    engine.rootNote.store (remembered);
    rootInfo = { remembered, RootNoteSource::savedMetadata, "recovered from session: " + getNoteName (remembered) };
    return juce::Result::ok();
}

juce::Result CurrentSample::recoverFromFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (lock);
    const auto wanted = missingFileName (path);
    if (wanted.isEmpty())
        return juce::Result::fail ("No missing sample to locate.");

    const auto hits = findFilesBelow (folder,
                                      [&wanted] (const juce::String& name) { return name.equalsIgnoreCase (wanted); });
    // Only the first hit is tried; if it does not load, that error is returned and further hits
    // are ignored.
    if (! hits.isEmpty())
        return recoverFromFile (hits.getFirst());

    return juce::Result::fail ("'" + wanted + "' not found under " + folder.getFileName());
}

bool CurrentSample::relocateViaLibrary()
{
    const juce::ScopedLock sl (lock);
    const auto wanted = missingFileName (path);
    if (wanted.isEmpty())
        return false;

    const auto path = library.findPathByFileName (wanted);
    // The library may still list a file that is gone from disk. From its declaration on, the local
    // path hides the member of that name.
    if (! path.has_value() || ! platform::isExistingFile (juce::File (*path)))
        return false;

    return recoverFromFile (juce::File (*path)).wasOk();
}
} // namespace qv
