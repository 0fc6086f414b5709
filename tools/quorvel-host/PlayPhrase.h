#pragma once

// The tool's "play" step: the plug-in loads a sample at construction (QUORVEL_AUTOLOAD, set in
// the tool's own environment) or takes a preset file as its host state, plays a short MIDI
// phrase, and the result is written to a WAV file with its peak, RMS and detected pitch printed.
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace qv::host
{
struct PlayRequest
{
    juce::File sample; // loaded at construction, or
    juce::File preset; // applied as host state once the instance exists
    juce::File output;
};

/** Reads "--play <audio file>" or "--preset <preset file>", and "[--out <file.wav>]", from the
    options after the bundle. No value when neither is given; an error text when the options are
    incomplete or the audio file is missing. */
std::optional<PlayRequest> parsePlayRequest (const juce::StringArray& extra, juce::String& error);

/** Usage text of the play options. */
juce::String playUsage();

/** Points QUORVEL_AUTOLOAD at the sample, if any; must run before the bundle creates its instance. */
void prepareAutoload (const PlayRequest& request);

/** Plays the phrase through the instance, writes the WAV and prints its figures. Exit code. When
    the plug-in did not load the sample, prints why instead and writes nothing. */
int playPhrase (juce::AudioPluginInstance& instance, const PlayRequest& request);
} // namespace qv::host
