// The library operations of FileBackedLibraryStore: import, rescan, removal, clearing and the
// favourite flag, each one change through the write path.
#include "library/FileBackedLibraryStore.h"

#include "library/FolderWalk.h"
#include "library/LibraryNodes.h"
#include "library/RootNoteProbe.h"
#include "platform/Platform.h"

#include <algorithm>
#include <unordered_map>

namespace qv
{
juce::Result FileBackedLibraryStore::importFolder (const juce::File& folder, const juce::String& wildcard)
{
    if (! platform::isExistingDirectory (folder))
        return juce::Result::fail ("Not a folder: " + folder.getFullPathName());

    const auto files = findFilesMatching (folder, wildcard);
    const auto folderPath = folder.getFullPathName();

    const auto written = mutate ([this, files, folderPath] {
        auto& tree = library.tree;
        const auto hasRoot = std::any_of (tree.begin(), tree.end(), [&] (const juce::ValueTree& child) {
            return child.hasType (LibraryIds::rootDir) && pathOf (child) == folderPath;
        });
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
                node = appendSampleNode (tree, file, categories.of (file));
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
        const juce::ScopedLock sl (locks.own);
        readFile();
        for (const auto& child : library.tree)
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

    return mutate ([this, filesOfRoot = std::move (filesOfRoot), fileExists = std::move (fileExists)] {
        auto& tree = library.tree;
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
                    index.add (path, appendSampleNode (tree, file, categories.of (file)));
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
    return mutate ([this, path] {
        if (auto node = findSampleNode (library.tree, path); node.isValid())
            library.tree.removeChild (node, nullptr);
    });
}

juce::Result FileBackedLibraryStore::clearLibrary()
{
    return mutate ([this] {
        auto& tree = library.tree;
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

    return mutate ([this, path, favourite, seedRoot] {
        auto node = ensureSampleNode (library.tree, juce::File (path));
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
} // namespace qv
