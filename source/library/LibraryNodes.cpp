/*
 * Finds, appends and edits the child elements of the in-memory library, matching them by the exact
 * text of their path. A single lookup scans the children; PathIndex scans them once, so a caller
 * with many paths can look each up by hash, provided it adds the nodes it appends meanwhile. The
 * ValueTree handles returned share the library's data, so setting a property on one changes the
 * library itself.
 */
#include "library/LibraryNodes.h"

#include "library/LibraryIds.h"
#include "model/TextLimits.h"
#include "platform/Platform.h"

namespace qv
{
juce::String pathOf (const juce::ValueTree& node)
{
    return node.getProperty (LibraryIds::path).toString();
}

juce::ValueTree findSampleNode (const juce::ValueTree& library, const juce::String& path)
{
    const juce::var wanted (path);
    for (const auto& child : library)
        if (child.getProperty (LibraryIds::path) == wanted)
            return child;
    return {};
}

juce::ValueTree appendSampleNode (juce::ValueTree& library, const juce::File& file, const juce::String& category)
{
    juce::ValueTree node (LibraryIds::sample);
    node.setProperty (LibraryIds::path, file.getFullPathName(), nullptr);
    node.setProperty (LibraryIds::name, file.getFileNameWithoutExtension(), nullptr);
    node.setProperty (LibraryIds::category, category, nullptr);
    node.setProperty (LibraryIds::uuid, juce::Uuid().toString(), nullptr);
    library.appendChild (node, nullptr);
    return node;
}

juce::ValueTree appendSampleNode (juce::ValueTree& library, const juce::File& file)
{
    return appendSampleNode (library, file, file.getParentDirectory().getFileName());
}

juce::ValueTree ensureSampleNode (juce::ValueTree& library, const juce::File& file)
{
    // The text compared here is the one appendSampleNode stores, so a second call for the same
    // file finds the first call's element.
    if (auto node = findSampleNode (library, file.getFullPathName()); node.isValid())
        return node;
    return appendSampleNode (library, file);
}

int countSampleChildren (const juce::ValueTree& library)
{
    int count = 0;
    for (const auto& child : library)
        if (child.hasType (LibraryIds::sample))
            ++count;
    return count;
}

void writeRecord (juce::ValueTree& node, SampleMetadata record)
{
    // Filled in before the write, so that a record without a uuid does not blank the element's
    // identity.
    if (record.uuid.isEmpty())
        record.uuid = node.hasProperty (LibraryIds::uuid) ? node.getProperty (LibraryIds::uuid).toString()
                                                          : juce::Uuid().toString();
    writeMetadataProperties (node, record);
}

bool namesExistingFile (const juce::String& path)
{
    // The order matters: juce::File expects an absolute path, so relative text is turned down
    // before a File is made from it.
    return juce::File::isAbsolutePath (path) && platform::isExistingFile (juce::File (path));
}

namespace
{
void limitText (juce::ValueTree& node, const juce::Identifier& id, int maxCharacters)
{
    const auto text = node.getProperty (id).toString();
    // Short or absent text is left alone, so no empty property is added to an element that lacks
    // one.
    if (text.length() > maxCharacters)
        node.setProperty (id, limitLength (text, maxCharacters), nullptr);
}
} // namespace

void limitNamesAndPaths (juce::ValueTree& node)
{
    limitText (node, LibraryIds::path, maxPathLength);
    limitText (node, LibraryIds::name, maxNameLength);
    limitText (node, LibraryIds::category, maxNameLength);
}

//==============================================================================
PathIndex::PathIndex (const juce::ValueTree& library)
{
    nodes.reserve ((size_t) library.getNumChildren());
    // emplace leaves an existing key alone, so of duplicate paths the first child wins, as in
    // findSampleNode.
    for (const auto& child : library)
        if (child.hasProperty (LibraryIds::path))
            nodes.emplace (pathOf (child), child);
}

juce::ValueTree PathIndex::find (const juce::String& path) const
{
    const auto it = nodes.find (path);
    return it != nodes.end() ? it->second : juce::ValueTree();
}

//==============================================================================
juce::String CategoryNames::of (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    // Only the last folder is remembered: files from folders A, A, B, A work out a name three
    // times.
    if (folder != lastFolder)
    {
        lastFolder = folder;
        lastName = folder.getFileName();
    }
    return lastName;
}
} // namespace qv
