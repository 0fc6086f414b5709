/*
 * Gives the library tests their audio files, direct looks at the library file that bypass the
 * store, and a rival process for its lock. A test usually writes files with makeAudioFiles,
 * imports their folder with wavWildcard and then checks the store or the parsed XML. LockHolder,
 * built only when QV_LIBRARY_WRITER names a program to run, follows its child process through
 * marker files in a temporary folder.
 */
#pragma once

#include "TestFiles.h"
#include "library/ContentFolders.h"
#include "library/FileBackedLibraryStore.h"
#include "library/FolderWalk.h"

#include <memory>

namespace qv::test
{
/** The pattern the processor passes, as the basic formats give it. */
inline const juce::String wavWildcard { "*.wav;*.bwf;*.aiff;*.aif;*.flac;*.ogg" };

/** Tiny but valid WAV files (16 frames of a quiet sine), one per name, in folder. */
inline juce::Array<juce::File> makeAudioFiles (const juce::File& folder, const juce::StringArray& names)
{
    folder.createDirectory();
    juce::Array<juce::File> files;
    for (const auto& name : names)
    {
        const auto file = folder.getChildFile (name);
        // A name may contain a subfolder, so the parent is created for each file.
        file.getParentDirectory().createDirectory();
        writeWav (file, makeSine (440.0, 44100.0, 16, 0.1f), 44100.0, 16);
        files.add (file);
    }
    return files;
}

// Gives null when the file cannot be parsed, so check the result before use.
inline std::unique_ptr<juce::XmlElement> readLibraryXml (const juce::File& file)
{
    return juce::parseXML (file);
}

inline juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));
    return names;
}

/** Leftovers of the write path beside the library file. */
inline int countTemporaryFiles (const juce::File& libraryFile)
{
    int count = 0;
    // Looks only directly beside the file. For library.xml it counts names starting with
    // "library_temp", the pattern juce::TemporaryFile uses.
    for (const auto& entry :
         juce::RangedDirectoryIterator (libraryFile.getParentDirectory(), false, "*", juce::File::findFiles))
        if (entry.getFile().getFileName().startsWith (libraryFile.getFileNameWithoutExtension() + "_temp"))
            ++count;
    return count;
}

#ifdef QV_LIBRARY_WRITER
/** Another process holding the library's named lock for a while, as a slow writer in another host
    would, as often as asked. */
class LockHolder
{
public:
    LockHolder (int holdMs, int times = 1)
    {
        started = process.start (juce::StringArray { juce::String (QV_LIBRARY_WRITER), "--hold", juce::String (holdMs),
                                                     juce::String (times), markers.get().getFullPathName() },
                                 0);
    }

    // Deleting a juce::ChildProcess does not end the child, so a test that returns early would
    // otherwise leave the lock held.
    ~LockHolder()
    {
        if (process.isRunning())
            process.kill();
    }

    LockHolder (const LockHolder&) = delete;
    LockHolder& operator= (const LockHolder&) = delete;

    // Holds are counted from 1. If the process never started, this fails at once instead of
    // polling for a minute.
    bool waitUntilHeld (int time = 1) { return started && waitFor ("held " + juce::String (time)); }
    bool waitUntilReleased (int time = 1) { return started && waitFor ("released " + juce::String (time)); }
    bool isReleased (int time = 1) const { return markers.file ("released " + juce::String (time)).existsAsFile(); }
    bool finish() { return process.waitForProcessToFinish (120000) && process.getExitCode() == 0; }

private:
    bool waitFor (const juce::String& marker)
    {
        for (int waited = 0; waited < 60000; waited += 5)
        {
            if (markers.file (marker).existsAsFile())
                return true;
            juce::Thread::sleep (5);
        }
        return false;
    }

    // Declared before process, so the marker folder is removed only after the destructor has dealt
    // with the child.
    TempFolder markers;
    juce::ChildProcess process;
    bool started = false;
};
#endif

// Checks direct children only, minding case, and returns the first match or null. The pointer
// belongs to library and dies with it.
inline const juce::XmlElement* findSampleElement (const juce::XmlElement& library, const juce::String& path)
{
    for (const auto* child : library.getChildIterator())
        if (child->getStringAttribute ("path") == path)
            return child;
    return nullptr;
}
} // namespace qv::test
