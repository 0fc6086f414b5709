#include "library/FileBackedLibraryStore.h"

#include "library/ContentFolders.h"
#include "library/LibraryNodes.h"

#include <algorithm>

namespace qv
{
FileBackedLibraryStore::FileBackedLibraryStore (const juce::File& file)
    : libraryFile (file.getFullPathName().isNotEmpty() ? file : getDefaultLibraryFile())
{
    library.tree = juce::ValueTree ("QuorvelLibrary");
    reload();
}

FileBackedLibraryStore::~FileBackedLibraryStore() = default;

juce::File FileBackedLibraryStore::getDefaultLibraryFile()
{
    return getContentDirectory().getChildFile ("library.xml");
}

juce::CriticalSection& FileBackedLibraryStore::getProcessLock()
{
    static juce::CriticalSection processWideLock;
    return processWideLock;
}

//==============================================================================
LibraryFile::ReadOutcome FileBackedLibraryStore::readFile()
{
    const auto outcome = libraryFile.readInto (library.tree);
    if (outcome == LibraryFile::ReadOutcome::loaded)
        library.categoryIndex.forget();
    return outcome;
}

void FileBackedLibraryStore::reload()
{
    const juce::ScopedLock sl (locks.own);
    readFile();
}

juce::Result FileBackedLibraryStore::mutate (const std::function<void()>& edit)
{
    for (;;)
    {
        // The hand-over pause is waited out holding no lock, so that reads and the other stores
        // of this process are not held up by it.
        if (const auto pause = NamedLibraryLock::handOverMsLeft(); pause > 0)
            juce::Thread::sleep (pause);

        const juce::ScopedLock ownLock (locks.own);
        const juce::ScopedLock processWide (getProcessLock());

        // Another thread of this process may have released the named mutex while this one waited
        // for the locks: the other processes' turn comes first then too.
        if (NamedLibraryLock::handOverMsLeft() == 0)
            return mutateLocked (edit);
    }
}

juce::Result FileBackedLibraryStore::mutateLocked (const std::function<void()>& edit)
{
    const NamedLibraryLock::ScopedHold namedMutex (locks.named);

    auto result = juce::Result::ok();
    if (readFile() == LibraryFile::ReadOutcome::unreadable)
        result = libraryFile.moveAside();

    edit();
    library.categoryIndex.forget();

    if (result.wasOk())
        result = libraryFile.write (library.tree);

    library.lastWriteResult = result;
    return result;
}

juce::Result FileBackedLibraryStore::getLastWriteResult() const
{
    const juce::ScopedLock sl (locks.own);
    return library.lastWriteResult;
}

std::optional<SampleMetadata> FileBackedLibraryStore::metadataFromNode (const juce::ValueTree& node)
{
    if (! node.isValid())
        return std::nullopt;
    if (! node.hasProperty (MetadataIds::rootNote) && ! (bool) node.getProperty (MetadataIds::favorite, false))
        return std::nullopt;
    return readMetadataProperties (node);
}

//==============================================================================
std::optional<SampleMetadata> FileBackedLibraryStore::load (const juce::String& path)
{
    const juce::ScopedLock sl (locks.own);
    return metadataFromNode (findSampleNode (library.tree, path));
}

juce::Result FileBackedLibraryStore::save (const juce::String& path, const SampleMetadata& metadata)
{
    return mutate ([&] {
        auto node = ensureSampleNode (library.tree, juce::File (path));
        writeRecord (node, metadata);
    });
}

juce::ValueTree FileBackedLibraryStore::toValueTree()
{
    return juce::ValueTree (MetadataIds::sampleMetadataStore);
}

void FileBackedLibraryStore::restoreFromValueTree (const juce::ValueTree& state)
{
    if (! state.isValid() || ! state.hasType (MetadataIds::sampleMetadataStore))
        return;

    // Only absolute paths name a file: anything else in a state blob is not ours to resolve.
    const auto isNewEntry = [] (const juce::String& path, const PathIndex& index) {
        return juce::File::isAbsolutePath (path) && ! index.find (path).isValid();
    };

    {
        const juce::ScopedLock sl (locks.own);
        const PathIndex index (library.tree);
        const auto anyNew = std::any_of (state.begin(), state.end(), [&] (const juce::ValueTree& child) {
            return isNewEntry (pathOf (child), index);
        });
        if (! anyNew)
            return;
    }

    mutate ([&] {
        PathIndex index (library.tree);
        for (const auto& child : state)
        {
            const auto path = pathOf (child);
            if (! isNewEntry (path, index))
                continue;

            auto node = appendSampleNode (library.tree, juce::File (path));
            node.copyPropertiesFrom (child, nullptr);
            node.setProperty (LibraryIds::path, path, nullptr);
            limitNamesAndPaths (node);
            index.add (path, node);
        }
    });
}
} // namespace qv
