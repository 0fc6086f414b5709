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
    answered from memory. Any thread but the audio thread; every operation takes its own locks. */
class FileBackedLibraryStore : public MetadataStore
{
public:
    /** Import and rescan stop adding samples at this count. */
    static constexpr int maxSamples = 50000;

    /** An empty file means library.xml in the content folder. Reads the file once. */
    explicit FileBackedLibraryStore (const juce::File& file);
    ~FileBackedLibraryStore() override;

    // MetadataStore
    std::optional<SampleMetadata> load (const juce::String& path) override;
    juce::Result save (const juce::String& path, const SampleMetadata& metadata) override;
    juce::ValueTree toValueTree() override;
    void restoreFromValueTree (const juce::ValueTree& state) override;

    static juce::File getDefaultLibraryFile();

    /** Shared by every store of the process, taken after a store's own lock. */
    static juce::CriticalSection& getProcessLock();

    /** Re-reads the file into memory; a missing or unreadable file leaves memory as it was. */
    void reload();

    /** The write path: locks, re-read, edit, write, unlock. Fails when the file could not be
        written (the change then stays in memory only). */
    juce::Result mutate (const std::function<void()>& edit);

    /** The outcome of the last write, also for operations that return nothing (save). */
    juce::Result getLastWriteResult() const;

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
    juce::Result mutateLocked (const std::function<void()>& edit);
    LibraryFile::ReadOutcome readFile();

    /** Every change takes these in this order and releases them in reverse: own, then
        getProcessLock(), then named. Reads take own alone. */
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
    };

    const LibraryFile libraryFile; // fixed at construction, read without a lock
    Locks locks;
    Library library;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBackedLibraryStore)
};
} // namespace qv
