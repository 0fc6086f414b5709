#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv
{
struct SampleData;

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

/** The note named in a file name ("Vox C3" gives 60); the last note-like token wins. Any thread. */
std::optional<int> rootNoteFromFileName (const juce::String& name);

/** Estimates the root note of frames [startFrame, endFrame) of the sample; a start below 0 means 0
    and an end below 1 means the end of the sample. Gives nothing unless the windows agree.
    Any thread but the audio thread (it allocates for input above 48 kHz). */
std::optional<int> detectRootNote (const SampleData& sample, int startFrame, int endFrame);

/** The agreed note of a set of per-window estimates (fractional MIDI notes), or nothing when they
    do not agree. Exposed for testing the agreement rule on its own. Any thread. */
std::optional<int> findConsensusNote (std::vector<double> estimates);
} // namespace qv
