#include "library/FileBackedLibraryStore.h"

#include "engine/RootNote.h"
#include "engine/SampleData.h"
#include "platform/Platform.h"
#include "processor/ContentFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace qv
{
namespace
{
constexpr int namedMutexWaitMs = 2000;
constexpr int handOverPauseMs = 10;
const juce::Identifier libraryRootType { "QuorvelLibrary" };

juce::String canonicalPathOf (const juce::File& folder)
{
    std::error_code error;
    const auto canonical = std::filesystem::canonical (
        std::filesystem::u8path (folder.getFullPathName().toStdString()), error);
    return error ? folder.getFullPathName() : juce::String::fromUTF8 (canonical.u8string().c_str());
}

// Each real folder is entered once (by its canonical path), which ends symbolic-link cycles.
void walkFolder (const juce::File& folder, const juce::String& canonicalFolder,
                 const std::function<bool (const juce::String&)>& accept,
                 std::set<juce::String>& visited, juce::Array<juce::File>& found)
{
    if (! visited.insert (canonicalFolder).second)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();

        if (entry.isDirectory())
        {
            const auto canonicalChild = file.isSymbolicLink()
                                            ? canonicalPathOf (file)
                                            : juce::File::addTrailingSeparator (canonicalFolder) + file.getFileName();
            walkFolder (file, canonicalChild, accept, visited, found);
        }
        else if (accept (file.getFileName()))
        {
            found.add (file);
        }
    }
}

juce::StringArray parseWildcard (const juce::String& wildcard)
{
    juce::StringArray patterns;
    patterns.addTokens (wildcard, ";,", "\"'");
    patterns.trim();
    patterns.removeEmptyStrings();
    return patterns;
}

juce::String pathOf (const juce::ValueTree& node)
{
    return node.getProperty (LibraryIds::path).toString();
}

// The first child of any type for each "path" text, so that each lookup in a long import or rescan
// is constant-time instead of a scan over the whole library.
class PathIndex
{
public:
    explicit PathIndex (const juce::ValueTree& library)
    {
        nodes.reserve ((size_t) library.getNumChildren());
        for (const auto& child : library)
            if (child.hasProperty (LibraryIds::path))
                nodes.emplace (pathOf (child), child);
    }

    juce::ValueTree find (const juce::String& path) const
    {
        const auto it = nodes.find (path);
        return it != nodes.end() ? it->second : juce::ValueTree();
    }

    void add (const juce::String& path, const juce::ValueTree& node) { nodes.emplace (path, node); }

private:
    std::unordered_map<juce::String, juce::ValueTree> nodes;
};

// Files of one folder come one after another from a walk; giving them one shared category text
// keeps a large library small in memory and quick to list by category.
class CategoryNames
{
public:
    juce::String of (const juce::File& file)
    {
        const auto folder = file.getParentDirectory();
        if (folder != lastFolder)
        {
            lastFolder = folder;
            lastName = folder.getFileName();
        }
        return lastName;
    }

private:
    juce::File lastFolder;
    juce::String lastName;
};

int countSampleChildren (const juce::ValueTree& library)
{
    int count = 0;
    for (const auto& child : library)
        if (child.hasType (LibraryIds::sample))
            ++count;
    return count;
}

// An empty uuid in the record keeps the element's own, or gives it a new one.
void writeRecord (juce::ValueTree& node, SampleMetadata record)
{
    if (record.uuid.isEmpty())
        record.uuid = node.hasProperty (LibraryIds::uuid) ? node.getProperty (LibraryIds::uuid).toString()
                                                          : juce::Uuid().toString();
    writeMetadataProperties (node, record);
}

bool namesExistingFile (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && platform::isExistingFile (juce::File (path));
}

bool renameFile (const juce::File& from, const juce::File& to)
{
   #if JUCE_WINDOWS
    return _wrename (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer()) == 0;
   #else
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
   #endif
}

// The root note a load finds for a file without saved metadata: its name, else its pitch, else 60.
int rootNoteOfUnsavedFile (const juce::String& path)
{
    constexpr int defaultRoot = 60;
    if (! juce::File::isAbsolutePath (path))
        return defaultRoot;

    const juce::File file (path);
    if (const auto fromName = rootNoteFromFileName (file.getFileNameWithoutExtension()))
        return *fromName;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String error;
    if (const auto sample = decodeAudioFile (formats, file, error))
        if (const auto detected = detectRootNote (*sample, -1, -1))
            return *detected;

    return defaultRoot;
}

void sortByName (std::vector<LibraryEntry>& entries)
{
    std::sort (entries.begin(), entries.end(), [] (const LibraryEntry& a, const LibraryEntry& b)
               { return a.name.compareNatural (b.name) < 0; });
}

// The time the named mutex was last released by this process.
std::atomic<juce::uint32>& lastNamedMutexRelease()
{
    static std::atomic<juce::uint32> milliseconds { 0 };
    return milliseconds;
}

// The named mutex is polled, not queued, so a process that comes straight back for it would win it
// every time and starve the other processes past their wait. A process that released it moments ago
// therefore lets the others in first; this is how long it still has to wait.
int handOverMsLeft()
{
    const auto sinceRelease = juce::Time::getMillisecondCounter() - lastNamedMutexRelease().load();
    return sinceRelease < (juce::uint32) handOverPauseMs ? handOverPauseMs - (int) sinceRelease : 0;
}

// Holds the named mutex for one change, if it can be had within the wait, and releases it on every
// way out. Waiters poll often enough to see another process's hand-over pause.
class NamedMutexHold
{
public:
    explicit NamedMutexHold (juce::InterProcessLock& m) : mutex (m), held (enterWithin (namedMutexWaitMs)) {}

    ~NamedMutexHold()
    {
        if (held)
            mutex.exit();
        lastNamedMutexRelease() = juce::Time::getMillisecondCounter();
    }

    NamedMutexHold (const NamedMutexHold&) = delete;
    NamedMutexHold& operator= (const NamedMutexHold&) = delete;

private:
    bool enterWithin (int waitMs)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (! mutex.enter (0))
        {
            if (juce::Time::getMillisecondCounter() - start >= (juce::uint32) waitMs)
                return false;
            juce::Thread::sleep (1);
        }
        return true;
    }

    juce::InterProcessLock& mutex;
    const bool held;
};
} // namespace

juce::Array<juce::File> findFilesBelow (const juce::File& folder,
                                        const std::function<bool (const juce::String&)>& accept)
{
    juce::Array<juce::File> found;
    if (! platform::isExistingDirectory (folder))
        return found;

    std::set<juce::String> visited;
    walkFolder (folder, canonicalPathOf (folder), accept, visited, found);
    return found;
}

juce::Array<juce::File> findFilesMatching (const juce::File& folder, const juce::String& wildcard)
{
    const auto patterns = parseWildcard (wildcard);
    return findFilesBelow (folder, [&patterns] (const juce::String& fileName)
    {
        for (const auto& pattern : patterns)
            if (fileName.matchesWildcard (pattern, true))
                return true;
        return false;
    });
}

//==============================================================================
FileBackedLibraryStore::FileBackedLibraryStore (const juce::File& file)
    : tree (libraryRootType),
      libraryFile (file.getFullPathName().isNotEmpty() ? file : getDefaultLibraryFile())
{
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
FileBackedLibraryStore::ReadOutcome FileBackedLibraryStore::readFile()
{
    if (libraryFile.getFullPathName().isEmpty() || ! platform::isExistingFile (libraryFile))
        return ReadOutcome::noFile;

    const auto xml = juce::parseXML (libraryFile);
    if (xml == nullptr)
        return ReadOutcome::unreadable;

    auto loaded = juce::ValueTree::fromXml (*xml);
    if (! loaded.isValid() || loaded.getType() != tree.getType())
        return ReadOutcome::unreadable;

    tree = loaded;
    forgetCategoryIndex();
    return ReadOutcome::loaded;
}

void FileBackedLibraryStore::reload()
{
    const juce::ScopedLock sl (lock);
    readFile();
}

// A file we cannot read may still be someone's library (a newer format, a hand edit gone wrong):
// it is kept beside the new file instead of being overwritten.
juce::Result FileBackedLibraryStore::moveUnreadableFileAside()
{
    const auto aside = libraryFile.getSiblingFile (libraryFile.getFileNameWithoutExtension() + ".unreadable"
                                                   + libraryFile.getFileExtension())
                           .getNonexistentSibling();
    if (libraryFile.moveFileTo (aside))
        return juce::Result::ok();

    return juce::Result::fail ("Could not move aside the unreadable " + libraryFile.getFullPathName());
}

juce::Result FileBackedLibraryStore::writeTreeTo (const juce::File& target) const
{
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return juce::Result::fail ("Could not write " + target.getFullPathName());

    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return juce::Result::fail ("Could not write " + target.getFullPathName());

        xml->writeTo (out);
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail ("Could not write " + target.getFullPathName());
    }

    if (renameFile (temporary.getFile(), target) || temporary.overwriteTargetFileWithTemporary())
        return juce::Result::ok();

    return juce::Result::fail ("Could not write " + target.getFullPathName());
}

juce::Result FileBackedLibraryStore::saveToDisk()
{
    libraryFile.getParentDirectory().createDirectory();
    return writeTreeTo (libraryFile);
}

juce::Result FileBackedLibraryStore::mutate (const std::function<void()>& edit)
{
    for (;;)
    {
        // The hand-over pause is waited out holding no lock, so that reads and the other stores
        // of this process are not held up by it.
        if (const auto pause = handOverMsLeft(); pause > 0)
            juce::Thread::sleep (pause);

        const juce::ScopedLock ownLock (lock);
        const juce::ScopedLock processWide (getProcessLock());

        // Another thread of this process may have released the named mutex while this one waited
        // for the locks: the other processes' turn comes first then too.
        if (handOverMsLeft() == 0)
            return mutateLocked (edit);
    }
}

juce::Result FileBackedLibraryStore::mutateLocked (const std::function<void()>& edit)
{
    const NamedMutexHold namedMutex (processLock);

    auto result = juce::Result::ok();
    if (readFile() == ReadOutcome::unreadable)
        result = moveUnreadableFileAside();

    edit();
    forgetCategoryIndex();

    if (result.wasOk())
        result = saveToDisk();

    lastWriteResult = result;
    return result;
}

juce::Result FileBackedLibraryStore::getLastWriteResult() const
{
    const juce::ScopedLock sl (lock);
    return lastWriteResult;
}

//==============================================================================
juce::ValueTree FileBackedLibraryStore::findSampleNode (const juce::String& path) const
{
    const juce::var wanted (path);
    for (const auto& child : tree)
        if (child.getProperty (LibraryIds::path) == wanted)
            return child;
    return {};
}

juce::ValueTree FileBackedLibraryStore::appendSampleNode (const juce::File& file)
{
    return appendSampleNode (file, file.getParentDirectory().getFileName());
}

juce::ValueTree FileBackedLibraryStore::appendSampleNode (const juce::File& file, const juce::String& category)
{
    juce::ValueTree node (LibraryIds::sample);
    node.setProperty (LibraryIds::path, file.getFullPathName(), nullptr);
    node.setProperty (LibraryIds::name, file.getFileNameWithoutExtension(), nullptr);
    node.setProperty (LibraryIds::category, category, nullptr);
    node.setProperty (LibraryIds::uuid, juce::Uuid().toString(), nullptr);
    tree.appendChild (node, nullptr);
    return node;
}

juce::ValueTree FileBackedLibraryStore::ensureSampleNode (const juce::File& file)
{
    if (auto node = findSampleNode (file.getFullPathName()); node.isValid())
        return node;
    return appendSampleNode (file);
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
    const juce::ScopedLock sl (lock);
    return metadataFromNode (findSampleNode (path));
}

juce::Result FileBackedLibraryStore::save (const juce::String& path, const SampleMetadata& metadata)
{
    return mutate ([&]
    {
        auto node = ensureSampleNode (juce::File (path));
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
    const auto isNewEntry = [] (const juce::String& path, const PathIndex& index)
    {
        return juce::File::isAbsolutePath (path) && ! index.find (path).isValid();
    };

    {
        const juce::ScopedLock sl (lock);
        const PathIndex index (tree);
        const auto anyNew = std::any_of (state.begin(), state.end(), [&] (const juce::ValueTree& child)
                                         { return isNewEntry (pathOf (child), index); });
        if (! anyNew)
            return;
    }

    mutate ([&]
    {
        PathIndex index (tree);
        for (const auto& child : state)
        {
            const auto path = pathOf (child);
            if (! isNewEntry (path, index))
                continue;

            auto node = appendSampleNode (juce::File (path));
            node.copyPropertiesFrom (child, nullptr);
            node.setProperty (LibraryIds::path, path, nullptr);
            index.add (path, node);
        }
    });
}

//==============================================================================
juce::Result FileBackedLibraryStore::importFolder (const juce::File& folder, const juce::String& wildcard)
{
    if (! platform::isExistingDirectory (folder))
        return juce::Result::fail ("Not a folder: " + folder.getFullPathName());

    const auto files = findFilesMatching (folder, wildcard);
    const auto folderPath = folder.getFullPathName();

    const auto written = mutate ([&]
    {
        const auto hasRoot = std::any_of (tree.begin(), tree.end(), [&] (const juce::ValueTree& child)
                                          { return child.hasType (LibraryIds::rootDir) && pathOf (child) == folderPath; });
        if (! hasRoot)
        {
            juce::ValueTree root (LibraryIds::rootDir);
            root.setProperty (LibraryIds::path, folderPath, nullptr);
            tree.appendChild (root, nullptr);
        }

        PathIndex index (tree);
        CategoryNames categories;
        auto numSamples = countSampleChildren (tree);
        for (const auto& file : files)
        {
            if (numSamples >= maxSamples)
                break;

            const auto path = file.getFullPathName();
            auto node = index.find (path);
            if (! node.isValid())
            {
                node = appendSampleNode (file, categories.of (file));
                index.add (path, node);
                ++numSamples;
            }
            node.setProperty (LibraryIds::missing, false, nullptr);
        }
    });

    if (written.failed())
        return written;
    if (files.isEmpty())
        return juce::Result::fail ("No audio files found in " + folder.getFileName());
    return juce::Result::ok();
}

// The folders are walked and the files looked at with no lock held: a walk of a large tree takes
// seconds, and another process gives up on the named mutex after two. The findings are merged in
// one change against the library as it is then, re-read from the file.
juce::Result FileBackedLibraryStore::rescan (const juce::String& wildcard)
{
    juce::StringArray rootPaths, samplePaths;
    {
        // Folders other instances imported are walked too.
        const juce::ScopedLock sl (lock);
        readFile();
        for (const auto& child : tree)
        {
            if (child.hasType (LibraryIds::rootDir))
                rootPaths.add (pathOf (child));
            else if (child.hasType (LibraryIds::sample))
                samplePaths.add (pathOf (child));
        }
    }

    std::unordered_map<juce::String, juce::Array<juce::File>> filesOfRoot;
    std::unordered_map<juce::String, bool> fileExists;
    for (const auto& rootPath : rootPaths)
    {
        if (! juce::File::isAbsolutePath (rootPath) || filesOfRoot.count (rootPath) > 0)
            continue;
        auto& files = filesOfRoot[rootPath];
        files = findFilesMatching (juce::File (rootPath), wildcard);
        for (const auto& file : files)
            fileExists[file.getFullPathName()] = true;
    }
    for (const auto& path : samplePaths)
        fileExists.emplace (path, namesExistingFile (path));

    return mutate ([&]
    {
        PathIndex index (tree);
        CategoryNames categories;
        auto numSamples = countSampleChildren (tree);

        // A folder imported meanwhile came with its files; one cleared meanwhile is gone.
        juce::StringArray rootsNow;
        for (const auto& child : tree)
            if (child.hasType (LibraryIds::rootDir))
                rootsNow.add (pathOf (child));

        for (const auto& rootPath : rootsNow)
        {
            const auto walked = filesOfRoot.find (rootPath);
            if (walked == filesOfRoot.end())
                continue;

            for (const auto& file : walked->second)
            {
                if (numSamples >= maxSamples)
                    break;

                const auto path = file.getFullPathName();
                if (! index.find (path).isValid())
                {
                    index.add (path, appendSampleNode (file, categories.of (file)));
                    ++numSamples;
                }
            }
        }

        // Only samples saved by someone else meanwhile are looked at on disk under the locks.
        for (auto child : tree)
        {
            if (! child.hasType (LibraryIds::sample))
                continue;
            const auto path = pathOf (child);
            const auto known = fileExists.find (path);
            const bool exists = known != fileExists.end() ? known->second : namesExistingFile (path);
            child.setProperty (LibraryIds::missing, ! exists, nullptr);
        }
    });
}

juce::Result FileBackedLibraryStore::removeSample (const juce::String& path)
{
    return mutate ([&]
    {
        if (auto node = findSampleNode (path); node.isValid())
            tree.removeChild (node, nullptr);
    });
}

juce::Result FileBackedLibraryStore::clearLibrary()
{
    return mutate ([&]
    {
        for (auto i = tree.getNumChildren(); --i >= 0;)
        {
            const auto child = tree.getChild (i);
            if (child.hasType (LibraryIds::sample) || child.hasType (LibraryIds::rootDir))
                tree.removeChild (i, nullptr);
        }
    });
}

// One change, so that another instance's newer edits of the same sample are read before the flag
// is set and never overwritten with an older copy. A sample saved never before keeps the metadata
// its element carries and the root note a load would give it, decided before the locks are taken
// because it may have to decode the file.
juce::Result FileBackedLibraryStore::setFavourite (const juce::String& path, bool favourite)
{
    const auto seedRoot = load (path).has_value() ? SampleMetadata().rootNote : rootNoteOfUnsavedFile (path);

    return mutate ([&]
    {
        auto node = ensureSampleNode (juce::File (path));
        auto record = metadataFromNode (node);
        if (! record.has_value())
        {
            record = readMetadataProperties (node);
            record->rootNote = seedRoot;
        }
        record->favorite = favourite;
        writeRecord (node, *record);
    });
}

//==============================================================================
LibraryEntry FileBackedLibraryStore::entryFromNode (const juce::ValueTree& node)
{
    LibraryEntry entry;
    entry.path = pathOf (node);
    entry.name = node.getProperty (LibraryIds::name).toString();
    entry.category = node.getProperty (LibraryIds::category).toString();
    entry.uuid = node.getProperty (LibraryIds::uuid).toString();
    entry.missing = (bool) node.getProperty (LibraryIds::missing, false);
    entry.metadata = metadataFromNode (node).value_or (SampleMetadata {});
    return entry;
}

int FileBackedLibraryStore::getNumSamples() const
{
    const juce::ScopedLock sl (lock);
    return countSampleChildren (tree);
}

std::vector<LibraryEntry> FileBackedLibraryStore::getFavourites() const
{
    const juce::ScopedLock sl (lock);
    std::vector<LibraryEntry> entries;
    for (const auto& child : tree)
        if (child.hasType (LibraryIds::sample) && (bool) child.getProperty (MetadataIds::favorite, false))
            entries.push_back (entryFromNode (child));
    sortByName (entries);
    return entries;
}

std::vector<LibraryEntry> FileBackedLibraryStore::getSamplesInCategory (const juce::String& category) const
{
    const juce::ScopedLock sl (lock);
    std::vector<LibraryEntry> entries;
    for (const auto& node : samplesOfCategory (category))
        entries.push_back (entryFromNode (node));
    sortByName (entries);
    return entries;
}

// The panel asks for every category in turn; one pass per change instead of one per category keeps
// listing a large library linear.
const std::vector<juce::ValueTree>& FileBackedLibraryStore::samplesOfCategory (const juce::String& category) const
{
    if (! categoryIndexValid)
    {
        categoryIndex.clear();
        for (const auto& child : tree)
            if (child.hasType (LibraryIds::sample))
                categoryIndex[child.getProperty (LibraryIds::category).toString()].push_back (child);
        categoryIndexValid = true;
    }

    static const std::vector<juce::ValueTree> none;
    const auto found = categoryIndex.find (category);
    return found != categoryIndex.end() ? found->second : none;
}

void FileBackedLibraryStore::forgetCategoryIndex()
{
    categoryIndex.clear();
    categoryIndexValid = false;
}

juce::StringArray FileBackedLibraryStore::getCategories() const
{
    const juce::ScopedLock sl (lock);
    juce::StringArray categories;
    std::unordered_set<juce::String> seen;
    for (const auto& child : tree)
    {
        if (! child.hasType (LibraryIds::sample))
            continue;
        const auto category = child.getProperty (LibraryIds::category).toString();
        if (seen.insert (category).second)
            categories.add (category);
    }
    categories.sortNatural();
    return categories;
}

// Both lookups skip entries whose file is gone: callers load what they get, and a later entry of
// the same name may still exist.
std::optional<juce::String> FileBackedLibraryStore::findPathByFileName (const juce::String& fileName) const
{
    const juce::ScopedLock sl (lock);
    for (const auto& child : tree)
    {
        const auto path = pathOf (child);
        if (child.hasType (LibraryIds::sample) && juce::File::isAbsolutePath (path)
            && juce::File (path).getFileName().equalsIgnoreCase (fileName) && namesExistingFile (path))
            return path;
    }
    return std::nullopt;
}

std::optional<juce::String> FileBackedLibraryStore::findPathByName (const juce::String& text) const
{
    const juce::ScopedLock sl (lock);
    if (text.isEmpty())
        return std::nullopt;

    for (const auto& child : tree)
    {
        const auto path = pathOf (child);
        if (child.hasType (LibraryIds::sample)
            && child.getProperty (LibraryIds::name).toString().startsWithIgnoreCase (text) && namesExistingFile (path))
            return path;
    }
    return std::nullopt;
}
} // namespace qv
