#pragma once

#include "library/LibraryIds.h"
#include "library/MetadataStore.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <unordered_map>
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

/** Files (not folders) below folder, at any depth, for which accept(file name) is true, in the order
    a depth-first walk meets them. Symbolic links to folders are followed, but no real folder is
    entered twice, so link cycles end. Any thread but the audio thread. */
juce::Array<juce::File> findFilesBelow (const juce::File& folder,
                                        const std::function<bool (const juce::String&)>& accept);

/** Files below folder whose names match one of the wildcard's patterns (separated by ";" or ",")
    without regard to letter case, as audio extensions must match on every platform. */
juce::Array<juce::File> findFilesMatching (const juce::File& folder, const juce::String& wildcard);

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
    static juce::CriticalSection& getProcessLock();

    /** Re-reads the file into memory; a missing or unreadable file leaves memory as it was. */
    void reload();

    /** The write path: locks, re-read, edit, write, unlock. Fails when the file could not be
        written (the change then stays in memory only). */
    juce::Result mutate (const std::function<void()>& edit);

    /** The outcome of the last write, also for operations that return nothing (save). */
    juce::Result getLastWriteResult() const;

    juce::File getLibraryFile() const { return libraryFile; }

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
    enum class ReadOutcome { noFile, loaded, unreadable };

    juce::Result mutateLocked (const std::function<void()>& edit);
    ReadOutcome readFile();
    juce::Result moveUnreadableFileAside();
    juce::Result saveToDisk();
    juce::Result writeTreeTo (const juce::File& target) const;
    juce::ValueTree ensureSampleNode (const juce::File& file);
    juce::ValueTree findSampleNode (const juce::String& path) const;
    juce::ValueTree appendSampleNode (const juce::File& file);
    juce::ValueTree appendSampleNode (const juce::File& file, const juce::String& category);

    const std::vector<juce::ValueTree>& samplesOfCategory (const juce::String& category) const;
    void forgetCategoryIndex();

    juce::ValueTree tree;
    juce::File libraryFile;
    juce::CriticalSection lock;
    juce::InterProcessLock processLock { "QuorvelLibraryStore" };
    juce::Result lastWriteResult = juce::Result::ok();

    // The Sample elements of each category in library order, built on the first query after a change.
    mutable std::unordered_map<juce::String, std::vector<juce::ValueTree>> categoryIndex;
    mutable bool categoryIndexValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBackedLibraryStore)
};
} // namespace qv
