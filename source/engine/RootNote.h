#pragma once

#include "engine/RootNoteDetection.h" // where a "DETECTED" root note comes from

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace qv
{
/** Where the current root note came from. */
enum class RootNoteSource : int32_t
{
    savedMetadata = 0,
    fileName = 1,
    detected = 2,
    manualOverride = 3,
    defaultNote = 4
};

/** The processor's record of the current root note and the text shown for it. */
struct RootNoteInfo
{
    int32_t note = 60;
    RootNoteSource source = RootNoteSource::defaultNote;
    juce::String description;
};

/** The short label shown for a source: "SAVED", "FILENAME", "DETECTED", "MANUAL" or "NO PITCH".
    Any thread. */
juce::String getRootNoteSourceLabel (RootNoteSource source);

/** MIDI note name with sharps and middle C (60) as "C3"; empty outside 0..127. Any thread. */
juce::String getNoteName (int note);

/** The pitch class (C = 0) of a note letter A to G in either case; nothing for any other
    character. Any thread. */
std::optional<int> pitchClassOfLetter (juce::juce_wchar letter) noexcept;

/** The note named in a file name ("Vox C3" gives 60); the last note-like token wins. Any thread. */
std::optional<int> rootNoteFromFileName (const juce::String& name);
} // namespace qv
