/*
 * Turns a sample's name into a base name for files and maps a kit scale number to its word and
 * note offsets. Both scale functions read 1 as major, 2 as chromatic and anything else as minor,
 * and must be changed together.
 */
#include "vault/Printing.h"

namespace qv
{
namespace
{
constexpr int maxBaseNameLength = 40;

bool isForbiddenInFileName (juce::juce_wchar c)
{
    return c < 32 || c == 127 || juce::String ("\\/:*?\"<>|").containsChar (c);
}

juce::String withoutTrailingDotsAndBlanks (juce::String text)
{
    // Trimming can uncover another dot, hence the loop: "Kick. ." becomes "Kick." and then "Kick".
    while (text.isNotEmpty() && (text.endsWithChar ('.') || text.endsWithChar (' ')))
        text = text.dropLastCharacters (1).trim();
    return text;
}
} // namespace

juce::String cleanTokenBaseName (const juce::String& sampleName)
{
    juce::String kept;
    for (auto p = sampleName.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isForbiddenInFileName (*p))
            kept += *p;

    // One pass only halves a long run of blanks, so it repeats until single ones remain.
    while (kept.contains ("  "))
        kept = kept.replace ("  ", " ");

    kept = withoutTrailingDotsAndBlanks (kept.trim());

    if (kept.length() > maxBaseNameLength)
        kept = kept.substring (0, maxBaseNameLength).trim();

    return kept.isEmpty() ? juce::String ("TOKEN") : kept;
}

juce::String kitScaleWord (int kitScale)
{
    switch (kitScale)
    {
        case 1: return "MAJOR";
        case 2: return "CHROMATIC";
        default: return "MINOR";
    }
}

const std::array<int, kitPadCount>& kitScaleOffsets (int kitScale)
{
    // Static storage keeps the returned reference valid after the call.
    static const std::array<int, kitPadCount> minor { 0, 2, 3, 5, 7, 8, 10, 12 };
    static const std::array<int, kitPadCount> major { 0, 2, 4, 5, 7, 9, 11, 12 };
    static const std::array<int, kitPadCount> chromatic { 0, 1, 2, 3, 4, 5, 6, 7 };

    switch (kitScale)
    {
        case 1: return major;
        case 2: return chromatic;
        default: return minor;
    }
}
} // namespace qv
