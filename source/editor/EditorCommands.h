#pragma once

#include "editor/StatusTexts.h"

#include <optional>

// What the cabinet's own controls do to the processor, each returning the status text the editor
// shows for it, so that they run without a window. The editor refreshes its controls first and
// writes the text after, since a refresh rewrites the status line.
namespace qv::commands
{
inline constexpr const char* prizeAwarded = "PRIZE AWARDED";
inline constexpr const char* tokenRestored = "YOUR TOKEN RESTORED / PLAYER 1";
inline constexpr const char* prizeSaved = "PRIZE SAVED / ";
inline constexpr const char* metadataSaved = "METADATA SAVED";
inline constexpr const char* loopUpdated = "LOOP UPDATED";
inline constexpr const char* forward = "FORWARD";
inline constexpr const char* reversed = "REVERSED";

/** The root-note field's text for a slider value: the note's name and its number, "C3 60". */
juce::String rootNoteText (double value);

/** The note a typed root-note text names: a number ("62"), a name ("C3", "F#-1", "bb2") or both
    ("C3 62", where the number counts, being exact); nothing when it names no note in 0..127. */
std::optional<int> parseRootNote (const juce::String& text);

/** The root-note slider's value as a manual root note. */
void setRootNote (QuorvelProcessor& processor, double sliderValue);

enum class Fade
{
    in,
    out
};

/** A fade slider's value as the fade's length, keeping its curve. */
void setFadeLength (QuorvelProcessor& processor, Fade fade, double ms);

/** The fade's next curve of five, keeping its length. */
void stepFadeCurve (QuorvelProcessor& processor, Fade fade);

/** Steps through the presets. */
status::Line stepPreset (QuorvelProcessor& processor, int delta);

/** Where "SAVE" first offers to write: "Player Prize" among the user presets. */
juce::File defaultPresetFile();

/** Saves the state as the user preset named like the chosen file; nothing when the dialog was
    cancelled (no file). The chosen folder is not used: user presets have one folder. */
std::optional<status::Line> savePreset (QuorvelProcessor& processor, const juce::File& chosen);

/** A file "INSERT TOKEN" loads: one that still exists and is not a folder. */
bool isInsertable (const juce::File& chosen);

/** Stores the sample's edits in the library; a library file that could not be written says why. */
status::Line saveMetadata (QuorvelProcessor& processor);

/** Switches the sustain loop over. */
status::Line toggleLoop (QuorvelProcessor& processor);

/** Flips "reverseOn" in one gesture; nothing without the parameter. */
std::optional<status::Line> flipReverse (QuorvelProcessor& processor);
} // namespace qv::commands
