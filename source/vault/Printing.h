#pragma once

// Names and scales of printed tokens and kits (pure functions, any thread). The printing itself is
// the processor's (makeTokenBaseName, renderTokenToFile, printToken, printKit).
#include <juce_core/juce_core.h>

#include <array>

namespace qv
{
/** Number of pads in a printed kit. */
inline constexpr int kitPadCount = 8;

/** A sample name made safe for file names: control characters and \ / : * ? " < > | removed,
    runs of blanks collapsed, trailing dots and blanks dropped, at most 40 characters;
    "TOKEN" when nothing is left. */
juce::String cleanTokenBaseName (const juce::String& sampleName);

/** "MINOR", "MAJOR" or "CHROMATIC" for kit scale 0, 1, 2; any other value counts as 0. */
juce::String kitScaleWord (int kitScale);

/** Semitone offsets of the eight pads from the root for a kit scale (other values count as 0). */
const std::array<int, kitPadCount>& kitScaleOffsets (int kitScale);
} // namespace qv
