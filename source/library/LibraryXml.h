#pragma once

// The library file's XML form, written and read without building a juce::XmlElement: a library of
// 100,000 samples is 40 MB of XML, and JUCE's document classes take seconds over it. The writer
// gives exactly the bytes that juce::ValueTree::createXml and juce::XmlElement::writeTo with the
// default format give; the reader gives exactly the tree that juce::parseXML and
// juce::ValueTree::fromXml give, for files of the form the writer writes. Anything else (another
// header, comments, text, other quoting or escapes) is left to JUCE's own classes.
#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::libraryxml
{
/** Where each child of the root element begins in the file (just after the sibling before it, so
    the line break and indent in front of a child are its own), and where the root's closing part
    begins. */
struct Layout
{
    std::vector<size_t> childStarts;
    size_t tailStart = 0;

    /** Where child i ends: where the next one, or the closing part, begins. */
    size_t childEnd (size_t i) const { return i + 1 < childStarts.size() ? childStarts[i + 1] : tailStart; }
};

/** Bytes of an earlier write that still say what parts of the tree hold: the document's start up
    to the root's first child (empty when the root changed since), and for each child of the root
    its bytes with the line break in front (empty for a child changed since, or new). */
struct Unchanged
{
    std::string_view start;
    std::vector<std::string_view> children;
};

/** The whole document for the tree, and its layout; the unchanged parts, when given, are copied
    instead of written again. False, with nothing written, for a tree only JUCE's writer writes as
    JUCE does: one with binary data or with a property name twice. */
bool write (const juce::ValueTree& tree, std::string& bytes, Layout& layout, const Unchanged* unchanged = nullptr);

/** What write gives for one child of the root, the line break in front included. */
bool writeChild (const juce::ValueTree& child, std::string& bytes);

/** The tree of a whole document of the writer's form, with its layout; nothing for other input. */
std::optional<juce::ValueTree> read (const char* data, size_t size, Layout& layout);

/** The root's children from begin to exactly end (each with where it begins); nothing when that
    part of a document of the writer's form is not whole children. */
std::optional<std::vector<juce::ValueTree>> readChildren (const char* data, size_t size, size_t begin, size_t end,
                                                          std::vector<size_t>& childStarts);
} // namespace qv::libraryxml
