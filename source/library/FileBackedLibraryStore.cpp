/*
 * Keeps the shared library in a memory tree and brings it into step with the XML file around each
 * change. A change enters as a closure through mutate. With the file's locks held, writeChange
 * re-reads the file, runs the closure on the fresh tree and writes the result; without them,
 * keepUnwritten runs it in memory only. Closures that did not reach the file wait in
 * library.unwritten, and afterLoading replays them in order whenever a read replaces the tree.
 */
#include "library/FileBackedLibraryStore.h"

#include "library/ContentFolders.h"
#include "library/LibraryNodes.h"

#include <algorithm>

namespace qv
{
FileBackedLibraryStore::FileBackedLibraryStore (const juce::File& file)
    : libraryFile (file.getFullPathName().isNotEmpty() ? file : getDefaultLibraryFile())
{
    // The tree needs its type before the first read, because LibraryFile rejects a file whose root
    // type differs from it.
    library.tree = juce::ValueTree ("QuorvelLibrary");
    reload();
}

// A change kept unwritten gets a last chance. A process that dies releases the named mutex, so
// the wait ends.
FileBackedLibraryStore::~FileBackedLibraryStore()
{
    if (library.unwritten.empty())
        return;

    const NamedLibraryLock::ScopedHold hold (locks.named, getProcessLock(), NamedLibraryLock::noLimit);
    const juce::ScopedLock ownLock (locks.own);
    // With no new edit, this re-reads the file, replays the kept changes on it and writes the
    // result.
    if (hold.isHeld())
        writeChange (nullptr);
}

juce::File FileBackedLibraryStore::getDefaultLibraryFile()
{
    return getContentDirectory().getChildFile ("library.xml");
}

juce::CriticalSection& FileBackedLibraryStore::getProcessLock()
{
    // mutate and the destructor take this lock before a store's own; taking them the other way
    // round could deadlock.
    static juce::CriticalSection processWideLock;
    return processWideLock;
}

juce::String FileBackedLibraryStore::busyMessage()
{
    return "The library is busy in another instance; the change is kept and saved with the next one.";
}

//==============================================================================
LibraryFile::ReadOutcome FileBackedLibraryStore::readFile()
{
    const auto outcome = libraryFile.read (library.tree, library.image);
    if (outcome == LibraryFile::ReadOutcome::loaded)
        afterLoading();
    return outcome;
}

// What was read replaces the tree, so the changes not yet written are made again on it.
void FileBackedLibraryStore::afterLoading()
{
    // The index was built from the tree that has just been replaced.
    library.categoryIndex.forget();
    if (library.unwritten.empty())
        return;

    for (const auto& edit : library.unwritten)
        edit();
    // The replayed edits are in the tree but not in the file, so the image no longer describes
    // both.
    library.image.forget();
}

void FileBackedLibraryStore::reload()
{
    const juce::ScopedLock sl (locks.own);
    readFile();
}

juce::Result FileBackedLibraryStore::mutate (Edit edit)
{
    // The wait holds none of the store's own lock, so reads carry on meanwhile.
    const NamedLibraryLock::ScopedHold hold (locks.named, getProcessLock(), NamedLibraryLock::waitForThisThread());
    const juce::ScopedLock ownLock (locks.own);
    if (! hold.isHeld())
        return keepUnwritten (std::move (edit));
    return writeChange (&edit);
}

// Without the locks the file may be another process's to write: writing it now could lose that
// process's change, so this one waits in memory for the next write.
juce::Result FileBackedLibraryStore::keepUnwritten (Edit edit)
{
    // Running the edit at once lets load() see it although the result is a failure. A caller must
    // not repeat the change on that failure, or it would be queued twice.
    edit();
    library.categoryIndex.forget();
    library.image.forget();
    library.unwritten.push_back (std::move (edit));
    library.lastWriteResult = juce::Result::fail (busyMessage());
    return library.lastWriteResult;
}

// The caller holds the file's locks and locks.own. A null edit writes only what was kept earlier.
juce::Result FileBackedLibraryStore::writeChange (const Edit* edit)
{
    auto result = juce::Result::ok();
    // If the unreadable file cannot be moved aside, the write below is skipped and the file stays
    // untouched, while the edit is still made in memory and kept.
    if (readFile() == LibraryFile::ReadOutcome::unreadable)
        result = libraryFile.moveAside();

    if (edit != nullptr)
    {
        // The inner block ends the watch before the image is used for writing.
        const LibraryImage::ScopedWatch watch (library.image, library.tree);
        (*edit)();
    }
    library.categoryIndex.forget();

    if (result.wasOk())
        result = libraryFile.write (library.tree, library.image);

    if (result.wasOk())
        library.unwritten.clear();
    else
    {
        library.image.forget();
        // Appended last, since the edit ran after all the earlier kept ones; a replay must follow
        // the same order.
        if (edit != nullptr)
            library.unwritten.push_back (*edit);
    }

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
    // A node with neither a root note nor a true favourite flag counts as having no record,
    // although the sample itself is in the library.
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
    return mutate ([this, path, metadata] {
        // The node is looked up inside the edit because a re-read can replace the tree; a node
        // found beforehand could belong to the old one.
        auto node = ensureSampleNode (library.tree, juce::File (path));
        writeRecord (node, metadata);
    });
}

juce::ValueTree FileBackedLibraryStore::toValueTree()
{
    // The tree has no children, so passing it to restoreFromValueTree changes nothing.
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
        // This first check avoids waiting for the file when nothing is new. Its block must release
        // the store's lock before mutate, which takes the file's locks first.
        const juce::ScopedLock sl (locks.own);
        const PathIndex index (library.tree);
        const auto anyNew = std::any_of (state.begin(), state.end(), [&] (const juce::ValueTree& child) {
            return isNewEntry (pathOf (child), index);
        });
        if (! anyNew)
            return;
    }

    // A ValueTree is a shared reference, so the copy protects an edit that may run later. Entries
    // are checked again because the re-read may have brought some in.
    mutate ([this, isNewEntry, state = state.createCopy()] {
        PathIndex index (library.tree);
        for (const auto& child : state)
        {
            const auto path = pathOf (child);
            if (! isNewEntry (path, index))
                continue;

            auto node = appendSampleNode (library.tree, juce::File (path));
            node.copyPropertiesFrom (child, nullptr);
            // copyPropertiesFrom drops properties the source lacks, so the path is set again
            // afterwards.
            node.setProperty (LibraryIds::path, path, nullptr);
            limitNamesAndPaths (node);
            // Indexing each new node makes the first of two children with the same path win.
            index.add (path, node);
        }
    });
}
} // namespace qv
