#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace qv
{
/** Names of the state tree that are created once, when the module is loaded. */
struct StateIds
{
    static const juce::Identifier quorvel;        // the root's type
    static const juce::Identifier currentSample;  // the child naming the current sample
    static const juce::Identifier path;
    static const juce::Identifier name;
    static const juce::Identifier rootNote;
    static const juce::Identifier guiScaleUI;
    static const juce::Identifier gruskDrawerOpen;  // on the parameter tree's root
};

/** The program version written into every state tree. */
inline constexpr const char* stateTreeVersion = "0.11.1";

/** A state nests three levels deep. Data nested deeper than this is refused before it is built,
    so hostile host data or preset files cannot exhaust the stack. */
inline constexpr int maxStateTreeDepth = 32;

/** Reads a tree written with juce::ValueTree::writeToStream. Unlike the framework's reader it
    refuses damaged data as a whole and returns an invalid tree: data that ends early (the
    framework would hand back the part read so far), counts that run past the data, nesting
    deeper than maxStateTreeDepth, text that is not UTF-8, and list values (which no state holds
    and which nest without limit). Bytes after the tree are ignored. Any thread but the audio thread. */
juce::ValueTree readStateStream (const void* data, size_t numBytes);
} // namespace qv
