#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qv
{
/** Parameter ids, the names the code uses for them. */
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
} // namespace ParamIds

enum class ParameterKind
{
    continuous, // a float range with a skew
    whole,      // whole numbers from min to max
    choice,     // one of the texts, numbered from 0
    toggle      // off or on
};

/** Everything that defines one parameter. Ranges and defaults are in the parameter's own units;
    a choice's default is its first text and a toggle's is off. */
struct ParameterDefinition
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float min = 0.0f;
    float max = 1.0f;
    float skew = 1.0f;
    float defaultValue = 0.0f;
    std::array<const char*, 3> choices {}; // a choice's texts; unused entries are null
};

inline constexpr size_t parameterCount = 27;

namespace detail
{
constexpr ParameterDefinition continuous (const char* id, const char* name, float min, float max, float skew,
                                          float defaultValue)
{
    return { id, name, ParameterKind::continuous, min, max, skew, defaultValue, {} };
}

constexpr ParameterDefinition whole (const char* id, const char* name, int min, int max, int defaultValue)
{
    return { id, name, ParameterKind::whole, (float) min, (float) max, 1.0f, (float) defaultValue, {} };
}

constexpr ParameterDefinition choice (const char* id, const char* name, std::array<const char*, 3> texts)
{
    return { id, name, ParameterKind::choice, 0.0f, 1.0f, 1.0f, 0.0f, texts };
}

constexpr ParameterDefinition toggle (const char* id, const char* name)
{
    return { id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, {} };
}
} // namespace detail

/** The 27 parameters in layout order, which is also the order the host lists them. */
inline constexpr std::array<ParameterDefinition, parameterCount> parameterTable { {
    detail::continuous (ParamIds::attack, "Attack", 0.0f, 5000.0f, 0.3f, 1.0f),
    detail::continuous (ParamIds::decay, "Decay", 1.0f, 10000.0f, 0.3f, 500.0f),
    detail::continuous (ParamIds::sustain, "Sustain", 0.0f, 1.0f, 1.0f, 1.0f),
    detail::continuous (ParamIds::release, "Release", 1.0f, 20000.0f, 0.3f, 200.0f),
    detail::whole (ParamIds::tuneCoarse, "Tune Coarse", -24, 24, 0),
    detail::continuous (ParamIds::tuneFine, "Tune Fine", -100.0f, 100.0f, 1.0f, 0.0f),
    detail::whole (ParamIds::pbRange, "PB Range", 0, 12, 2),
    detail::choice (ParamIds::glideMode, "Glide Mode", { "Off", "Legato", "Always" }),
    detail::continuous (ParamIds::glideTime, "Glide Time", 1.0f, 2000.0f, 0.35f, 200.0f),
    detail::toggle (ParamIds::dropOn, "Drop On"),
    detail::whole (ParamIds::dropSemis, "Drop Semis", 0, 24, 12),
    detail::continuous (ParamIds::dropTime, "Drop Time", 10.0f, 2000.0f, 0.35f, 300.0f),
    detail::choice (ParamIds::voiceMode, "Voice Mode", { "Poly", "Mono" }),
    detail::whole (ParamIds::voices, "Voices", 1, 16, 8),
    detail::continuous (ParamIds::velSens, "Velocity Sens", 0.0f, 1.0f, 1.0f, 1.0f),
    detail::choice (ParamIds::trigMode, "Trigger", { "Gate", "One-Shot" }),
    detail::choice (ParamIds::pitchMode, "Pitch Mode", { "Repitch", "Stretch" }),
    detail::continuous (ParamIds::drive, "Drive", 0.0f, 100.0f, 1.0f, 0.0f),
    detail::toggle (ParamIds::lofiOn, "9.31 On"),
    detail::whole (ParamIds::lofiBits, "9.31 Bits", 4, 16, 12),
    detail::continuous (ParamIds::lofiRate, "9.31 Rate", 1000.0f, 44100.0f, 0.35f, 26040.0f),
    detail::toggle (ParamIds::lofiHardBits, "9.31 Hard Bits"),
    detail::continuous (ParamIds::filterHP, "Filter HP", 20.0f, 2000.0f, 0.3f, 20.0f),
    detail::continuous (ParamIds::filterLP, "Filter LP", 200.0f, 20000.0f, 0.3f, 20000.0f),
    detail::continuous (ParamIds::outputGain, "Output", -24.0f, 12.0f, 1.0f, 0.0f),
    detail::continuous (ParamIds::lofiMix, "Grusk Mix", 0.0f, 100.0f, 1.0f, 100.0f),
    detail::toggle (ParamIds::reverseOn, "Reverse"),
} };

/** The table row of a parameter id, parameterCount for an id the table does not hold. */
constexpr size_t parameterIndex (std::string_view id) noexcept
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (id == parameterTable[i].id)
            return i;
    return parameterCount;
}
} // namespace qv
