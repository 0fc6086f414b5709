#pragma once

#include "library/FileBackedLibraryStore.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace qv
{
/** One row of the library list: a group's header, or a sample of that group. */
struct LibraryRow
{
    bool isHeader = false;
    juce::String label; // the group's name on a header row; empty on a sample row
    LibraryEntry entry; // the sample on a sample row; default on a header row
};

/** The grouped rows of the library list and which groups are collapsed: the favourites first,
    then one group per category, each headed by a row that a click collapses or opens. The
    collapsed groups live as long as the object; they are never saved. */
class LibraryGroups
{
public:
    static constexpr const char* favouritesLabel = "FAVORITES";

    /** What the rows are built from: the store's answers, in the order it gives them. */
    struct Source
    {
        std::vector<LibraryEntry> favourites;
        juce::StringArray categories;
        std::function<std::vector<LibraryEntry> (const juce::String& category)> samplesIn;
    };

    static Source fromStore (const FileBackedLibraryStore& store);

    /** The header "FAVORITES" (always there), its favourites unless collapsed, then each category's
        header with its samples unless collapsed. A favourite is listed twice, with the same path. */
    juce::Array<LibraryRow> buildRows (const Source& source) const;

    /** Labels compare exactly: a category Drums and a category DRUMS are two groups. */
    bool isCollapsed (const juce::String& label) const { return collapsed.contains (label); }
    void toggle (const juce::String& label);

    /** A header as the list shows it: "v  " while open, ">  " while collapsed, the label in capitals. */
    juce::String headerText (const juce::String& label) const;

    /** A sample as the list shows it: its stored name, behind the favourite's star or blanks. */
    static juce::String sampleText (const LibraryEntry& entry);

private:
    juce::StringArray collapsed;
};
} // namespace qv
