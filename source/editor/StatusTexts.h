#pragma once

#include "engine/FadeCurves.h"
#include "processor/ProcessorSnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The texts of the cabinet's status, information and voice lines, made from what the processor holds.
namespace qv::status
{
inline constexpr const char* insertSample = "INSERT SAMPLE";
inline constexpr const char* readyPlayerOne = "READY PLAYER ONE";
inline constexpr const char* missingSample = "MISSING SAMPLE";
inline constexpr const char* clunk = "CLUNK / CRT POWERING ON";
inline constexpr const char* poweringOn = "CRT POWERING ON";
inline constexpr const char* loadFailed = "LOAD FAILED / ";
inline constexpr const char* tokenAccepted = "TOKEN ACCEPTED / RELEASE TO LOAD";

struct Line
{
    juce::String text;
    bool isError = false;
};

/** A failure's own text, in the error colour. */
inline Line errorLine (const juce::Result& failure)
{
    return { failure.getErrorMessage(), true };
}

/** The status line at rest for a sample state. */
Line forSampleState (SampleState state);

/** "PRIZE COUNTER  /  " and the preset's name, or "PLAYER 1" without one. */
juce::String prizeCounter (const juce::String& presetName);

/** A file's or folder's name in capitals, as status texts name what was filed or copied. */
juce::String shownFileName (const juce::String& path);

/** The root note's source as its label shows it ("" for an unknown source), and its colour. */
juce::String rootSource (RootNoteSource source);
juce::Colour rootSourceColour (RootNoteSource source);

/** A fade curve's name in capitals; numbers outside 0..4 name the nearest curve. */
juce::String fadeCurveButton (int curve);

/** "VOICES 2 / 8", with the last note's name while voices sound. */
juce::String voicesLine (int activeVoices, int voicesParameter, int lastNote);

/** The largest level in a sample's overview as the information line shows it: "SILENT" or dB. */
juce::String peak (const std::vector<float>& overview);

/** The sample's name, its rate, depth and peak while one is loaded, and the last note played. */
juce::String infoLine (const ProcessorSnapshot& view);
} // namespace qv::status
