#pragma once

#include "library/CategoryIndex.h"
#include "library/LibraryFile.h"
#include "library/LibraryIds.h"
#include "library/MetadataStore.h"
#include "library/NamedLibraryLock.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace qv
{
/** One library row as the user interface receives it. */
struct LibraryEntry
{
    juce::String path;
    juce::String name;
    juce::String category;
    juce::String uuid;
    bool missing = false;
    SampleMetadata metadata;
};

/** The sample library that every instance on the machine shares through one XML file. Every change
    takes the locks, re-reads the file, applies the change and writes the whole file back; reads are
    answered from memory. A change that cannot take the file's locks in time, or cannot be written,
    fails but is kept: it stays in memory and is written with the next change that can write, or
    when the store is destroyed. Any thread but the audio thread; every operation takes its own
    locks. */
class FileBackedLibraryStore : public MetadataStore
{
public:
    /** Import and rescan stop adding samples at this count. */
    static constexpr int maxSamples = 50000;

    /** An empty file means library.xml in the content folder. Reads the file once. */
    explicit FileBackedLibraryStore (const juce::File& file);
    /** Writes what was kept unwritten, waiting for the file's locks as long as that takes. */
    ~FileBackedLibraryStore() override;

    // MetadataStore
    std::optional<SampleMetadata> load (const juce::String& path) override;
    juce::Result save (const juce::String& path, const SampleMetadata& metadata) override;
    juce::ValueTree toValueTree() override;
    void restoreFromValueTree (const juce::ValueTree& state) override;

    static juce::File getDefaultLibraryFile();

    /** Shared by every store of the process, taken after a store's own lock. */
    static juce::CriticalSection& getProcessLock();

    /** Re-reads the file into memory; a missing or unreadable file leaves memory as it was. Changes
        kept unwritten are made again on what was read. */
    void reload();

    /** The outcome of the last write, also for operations that return nothing (restoring). */
    juce::Result getLastWriteResult() const;

    /** The failure of a change that could not take the file's locks in time. */
    static juce::String busyMessage();

    juce::File getLibraryFile() const { return libraryFile.getFile(); }

    // Operations (message thread). Each fails only when the library file could not be written,
    // importFolder also with its own two messages.
    juce::Result importFolder (const juce::File& folder, const juce::String& wildcard);
    juce::Result rescan (const juce::String& wildcard);
    juce::Result removeSample (const juce::String& path);
    juce::Result clearLibrary();
    juce::Result setFavourite (const juce::String& path, bool favourite);

    // Queries (message thread), answered from memory under the store's lock.
    static LibraryEntry entryFromNode (const juce::ValueTree& node);
    int getNumSamples() const;
    std::vector<LibraryEntry> getFavourites() const;
    std::vector<LibraryEntry> getSamplesInCategory (const juce::String& category) const;
    juce::StringArray getCategories() const;
    std::optional<juce::String> findPathByFileName (const juce::String& fileName) const;
    std::optional<juce::String> findPathByName (const juce::String& text) const;

    /** The stored record of a Sample node: present when it has a root note or is a favourite. */
    static std::optional<SampleMetadata> metadataFromNode (const juce::ValueTree& node);

private:
    /** One change of the tree. It may be made again later, on the file as it is then, when it
        cannot be written now: it holds copies of what it needs. */
    using Edit = std::function<void()>;

    /** The write path: locks, re-read, edit, write, unlock. Fails when the locks could not be had in
        time or the file could not be written; the change is kept either way. */
    juce::Result mutate (Edit edit);
    juce::Result keepUnwritten (Edit edit);
    juce::Result writeChange (const Edit* edit);
    LibraryFile::ReadOutcome readFile();
    void afterLoading();

    /** A change takes getProcessLock(), then named (waiting for both within one wait), then own,
        and releases them in reverse. Reads take own alone, so they never wait for another process. */
    struct Locks
    {
        juce::CriticalSection own;
        NamedLibraryLock named;
    };

    /** Guarded by locks.own: held by every read and for the whole of a change. */
    struct Library
    {
        juce::ValueTree tree;
        juce::Result lastWriteResult = juce::Result::ok();
        mutable CategoryIndex categoryIndex;
        LibraryImage image;
        std::vector<Edit> unwritten; // made in memory, not yet in the file, in order
    };

    const LibraryFile libraryFile; // fixed at construction, read without a lock
    Locks locks;
    Library library;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBackedLibraryStore)
};
} // namespace qv
