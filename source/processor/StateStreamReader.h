#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace qv
{
/** Reads a tree written with juce::ValueTree::writeToStream. Unlike the framework's reader it
    refuses damaged data as a whole and returns an invalid tree: data that ends early (the
    framework would hand back the part read so far), counts that run past the data, nesting
    deeper than maxStateTreeDepth, text that is not UTF-8, and list values (which no state holds
    and which nest without limit). Bytes after the tree are ignored. Any thread but the audio thread. */
juce::ValueTree readStateStream (const void* data, size_t numBytes);
} // namespace qv
