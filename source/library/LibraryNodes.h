#pragma once

// The store's own helpers for the elements of the in-memory library, shared by the files that
// implement FileBackedLibraryStore; no other code includes this header. None takes a lock: the
// store holds its lock around every call.

#include "library/MetadataStore.h"

#include <unordered_map>

namespace qv
{
juce::String pathOf (const juce::ValueTree& node);

/** The first child of any type whose "path" is exactly this text, else an invalid tree. */
juce::ValueTree findSampleNode (const juce::ValueTree& library, const juce::String& path);

/** Appends a new Sample element for the file: path, name, category and a new uuid, in that order. */
juce::ValueTree appendSampleNode (juce::ValueTree& library, const juce::File& file, const juce::String& category);

/** As above, in the category of the file's folder. */
juce::ValueTree appendSampleNode (juce::ValueTree& library, const juce::File& file);

/** The file's element, appended when there is none. */
juce::ValueTree ensureSampleNode (juce::ValueTree& library, const juce::File& file);

int countSampleChildren (const juce::ValueTree& library);

/** Writes the record into the element; an empty uuid in the record keeps the element's own, or
    gives it a new one. */
void writeRecord (juce::ValueTree& node, SampleMetadata record);

/** Whether the path is absolute and names a regular file that exists. */
bool namesExistingFile (const juce::String& path);

/** Cuts the element's "path" to maxPathLength and its "name" and "category" to maxNameLength
    characters (model/TextLimits.h): what a library file or a host state holds is not trusted to
    be of any real length. */
void limitNamesAndPaths (juce::ValueTree& node);

/** The first child of any type for each "path" text, so that each lookup in a long import or
    rescan is constant-time instead of a scan over the whole library. */
class PathIndex
{
public:
    explicit PathIndex (const juce::ValueTree& library);

    juce::ValueTree find (const juce::String& path) const;
    void add (const juce::String& path, const juce::ValueTree& node) { nodes.emplace (path, node); }

private:
    std::unordered_map<juce::String, juce::ValueTree> nodes;
};

/** Files of one folder come one after another from a walk; giving them one shared category text
    keeps a large library small in memory and quick to list by category. */
class CategoryNames
{
public:
    juce::String of (const juce::File& file);

private:
    juce::File lastFolder;
    juce::String lastName;
};
} // namespace qv
