/*
 * Turns note names in file names into MIDI numbers, and MIDI numbers and root note sources into
 * display text. The file name is cut into runs of letters, digits and '#', each run is parsed
 * strictly as a whole, and a later match replaces an earlier one. Parsing and display share one
 * octave numbering, with C3 as 60.
 */
#include "engine/RootNote.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qv
{
namespace
{
bool isTokenCharacter (juce::juce_wchar c) noexcept
{
    // '#' must count as part of a token, or "C#3" would split into "C" and "3".
    return c == '#' || juce::CharacterFunctions::isLetterOrDigit (c);
}

/** A token of 1 to 3 characters: letter, optional '#' or lower-case 'b', optional octave digit. */
std::optional<int> noteFromToken (const std::vector<juce::juce_wchar>& token)
{
    if (token.empty() || token.size() > 3)
        return {};

    auto pitchClass = pitchClassOfLetter (token[0]);

    if (! pitchClass)
        return {};

    int note = *pitchClass;
    size_t next = 1;

    if (token.size() > 1 && (token[1] == '#' || token[1] == 'b'))
    {
        note += token[1] == '#' ? 1 : -1;
        next = 2;
    }

    // Without a digit the octave is 3, so a lone "A" gives 9 + 36 + 24 = 69.
    int octave = 3;

    if (next < token.size())
    {
        const auto digit = token[next];

        // Exactly one character may remain, so "C10" and "Add" are rejected.
        if (token.size() - next != 1 || digit < '0' || digit > '9')
            return {};

        octave = (int) (digit - '0');
    }

    note += 12 * octave + 24;

    // G8 gives 127 and still passes; G#8 gives 128 and does not. The lowest result, Cb0, is 23, so
    // no lower check is needed.
    if (note >= 128)
        return {};

    return note;
}
} // namespace

std::optional<int> pitchClassOfLetter (juce::juce_wchar letter) noexcept
{
    switch (juce::CharacterFunctions::toUpperCase (letter))
    {
        case 'A': return 9;
        case 'B': return 11;
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        default: return {};
    }
}

juce::String getRootNoteSourceLabel (RootNoteSource source)
{
    switch (source)
    {
        case RootNoteSource::savedMetadata: return "SAVED";
        case RootNoteSource::fileName: return "FILENAME";
        case RootNoteSource::detected: return "DETECTED";
        case RootNoteSource::manualOverride: return "MANUAL";
        case RootNoteSource::defaultNote: break;
    }

    return "NO PITCH";
}

juce::String getNoteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

std::optional<int> rootNoteFromFileName (const juce::String& name)
{
    std::optional<int> result;
    std::vector<juce::juce_wchar> token;
    // The added space ends the last token, which the loop would otherwise never parse.
    const auto text = name + " ";

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (isTokenCharacter (c))
        {
            token.push_back (c);
            continue;
        }

        if (auto note = noteFromToken (token))
            result = note;

        token.clear();
    }

    return result;
}
} // namespace qv
