#pragma once

#include "library/FileBackedLibraryStore.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

// Text dragged out of another program's session (an XML description of an event, a path, a file
// URL or a bare name) turned into a sample file and the event's range within it.
namespace qv::session
{
inline constexpr const char* noUsableData = "SESSION DRAG CARRIED NO USABLE DATA";

/** The start and end positions an XML text names, in document order; unit unknown (frames or
    seconds). Empty for text that is not XML. */
struct EventPositions
{
    std::vector<double> starts, ends;
};

/** Reads every attribute, and every element holding only text, whose lower-case name says start,
    begin or offset (a start), or else stop or end (an end), and whose value is a plain number. */
EventPositions readEventPositions (const juce::String& text);

/** Adds value to starts or ends by the lower-case name; a value that is not a plain number
    ("0123456789.-" only) is ignored. A name holding both kinds of word counts as a start. */
void classifyRangeAttribute (EventPositions& positions, const juce::String& lowerName, const juce::String& value);

/** A trim in source frames; -1 for an untrimmed side. */
struct TrimRange
{
    double start = -1.0;
    double end = -1.0;
};

/** The first pair (of the first eight starts and ends) that fits a sample of this length once
    scaled: start at 0 or later, end more than 100 frames after it and within 1 % past the end. */
std::optional<TrimRange> fitEventRange (const EventPositions& positions, double scale, double lengthFrames);

/** The positions as frames, else as seconds of the sample's rate; nothing when no pair fits. */
std::optional<TrimRange> chooseTrimRange (const EventPositions& positions, double lengthFrames, double sampleRate);

/** The first existing file the text names by a path or "file://" URL ending in an audio extension
    (".wav", ".aif", ".aiff", ".flac", ".mp3", ".m4a", ".ogg", any letter case); empty when none. */
juce::String extractAudioPathCandidates (const juce::String& text);

/** A line of the text that, trimmed and unquoted ("~" standing for the home folder), is the full
    path of an existing audio file. */
std::optional<juce::File> findPathLine (const juce::String& text, const juce::AudioFormatManager& formats);

/** The first line that is not blank, trimmed and unquoted; empty when every line is blank. */
juce::String firstLine (const juce::String& text);

/** The library's sample for a bare name: by file name, by file name with each audio extension, then
    by a name that starts with it; only paths of files that exist count. */
std::optional<juce::File> findInLibrary (const FileBackedLibraryStore& store, const juce::String& name);

/** What the status line says when nothing resolved the name. */
juce::String cannotResolve (const juce::String& name);
} // namespace qv::session
