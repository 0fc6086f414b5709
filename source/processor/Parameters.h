#pragma once

#include "engine/Units.h" // decibelsToGain: the law of the "outputGain" parameter

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace qv
{
/** The 27 parameters in layout order (also the order the host lists them). */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Parameter ids in the order the processor caches their raw values. */
namespace ParamIds
{
inline constexpr const char* attack = "attack";
inline constexpr const char* decay = "decay";
inline constexpr const char* sustain = "sustain";
inline constexpr const char* release = "release";
inline constexpr const char* tuneCoarse = "tuneCoarse";
inline constexpr const char* tuneFine = "tuneFine";
inline constexpr const char* pbRange = "pbRange";
inline constexpr const char* voiceMode = "voiceMode";
inline constexpr const char* voices = "voices";
inline constexpr const char* velSens = "velSens";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* glideMode = "glideMode";
inline constexpr const char* glideTime = "glideTime";
inline constexpr const char* dropOn = "dropOn";
inline constexpr const char* dropSemis = "dropSemis";
inline constexpr const char* dropTime = "dropTime";
inline constexpr const char* trigMode = "trigMode";
inline constexpr const char* pitchMode = "pitchMode";
inline constexpr const char* drive = "drive";
inline constexpr const char* lofiOn = "lofiOn";
inline constexpr const char* lofiBits = "lofiBits";
inline constexpr const char* lofiRate = "lofiRate";
inline constexpr const char* lofiHardBits = "lofiHardBits";
inline constexpr const char* filterHP = "filterHP";
inline constexpr const char* filterLP = "filterLP";
inline constexpr const char* lofiMix = "lofiMix";
inline constexpr const char* reverseOn = "reverseOn";

inline constexpr std::array<const char*, 27> cacheOrder {
    attack, decay, sustain, release, tuneCoarse, tuneFine, pbRange, voiceMode, voices, velSens,
    outputGain, glideMode, glideTime, dropOn, dropSemis, dropTime, trigMode, pitchMode, drive,
    lofiOn, lofiBits, lofiRate, lofiHardBits, filterHP, filterLP, lofiMix, reverseOn
};
} // namespace ParamIds
} // namespace qv
