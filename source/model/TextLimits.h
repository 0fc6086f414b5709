#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
// Names and paths read from presets, host states and library files are cut to these lengths
// where they are read: a damaged or hostile file can hold a "name" of many megabytes, which the
// editor would then lay out on every repaint. Both bounds lie far above anything real.

/** Characters of a name (a preset's, a sample's, a library category's). File names end at 255
    bytes on every common file system. */
inline constexpr int maxNameLength = 1024;

/** Characters of a path: the longest path Windows accepts, beyond Linux's 4,096 bytes. */
inline constexpr int maxPathLength = 32767;

/** The text, cut to its first maxCharacters characters; the rest of a long text is not counted. */
inline juce::String limitLength (const juce::String& text, int maxCharacters)
{
    return text.substring (0, maxCharacters);
}
} // namespace qv
