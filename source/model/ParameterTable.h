#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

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

/** Plain snapshot of the engine parameters, copied into the voice engine once per block. A default
    one holds the parameters' defaults, filled from parameterTable, which names the field each
    parameter fills. */
struct EngineSettings
{
    constexpr EngineSettings() noexcept;

    float attack {};    // ms
    float decay {};     // ms
    float sustain {};   // level
    float release {};   // ms
    int tuneCoarse {};  // semitones
    float tuneFine {};  // cents
    int pbRange {};     // semitones
    int glideMode {};   // 0 Off, 1 Legato, 2 Always
    float glideTime {}; // ms
    bool dropOn {};
    int dropSemis {};
    float dropTime {}; // ms
    bool mono {};
    int voices {};
    float velSens {};
    bool oneShot {};
    bool stretch {};
};

/** Plain snapshot of the lofi character module's parameters; a default one, like EngineSettings,
    holds the parameters' defaults. */
struct LofiSettings
{
    constexpr LofiSettings() noexcept;

    float drive {}; // percent
    bool on {};
    int bits {};
    float rate {}; // Hz
    bool hardBits {};
    float mix {}; // percent
    float highPassHz {};
    float lowPassHz {};
};

/** The settings field a parameter fills, if any. Its type is the conversion of the raw value: a
    float as it is, an int truncated toward zero, a bool when above 0.5. */
using SettingsField = std::variant<std::monostate, float EngineSettings::*, int EngineSettings::*, bool EngineSettings::*,
                                   float LofiSettings::*, int LofiSettings::*, bool LofiSettings::*>;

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
    SettingsField field {};
};

inline constexpr size_t parameterCount = 27;

namespace detail
{
constexpr ParameterDefinition continuous (const char* id, const char* name, float min, float max, float skew,
                                          float defaultValue, SettingsField field = {})
{
    return { id, name, ParameterKind::continuous, min, max, skew, defaultValue, {}, field };
}

constexpr ParameterDefinition whole (const char* id, const char* name, int min, int max, int defaultValue,
                                     SettingsField field = {})
{
    return { id, name, ParameterKind::whole, (float) min, (float) max, 1.0f, (float) defaultValue, {}, field };
}

constexpr ParameterDefinition choice (const char* id, const char* name, std::array<const char*, 3> texts,
                                      SettingsField field = {})
{
    return { id, name, ParameterKind::choice, 0.0f, 1.0f, 1.0f, 0.0f, texts, field };
}

constexpr ParameterDefinition toggle (const char* id, const char* name, SettingsField field = {})
{
    return { id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, {}, field };
}
} // namespace detail

/** The 27 parameters in layout order, which is also the order the host lists them, each with the
    settings field it fills. "outputGain" and "reverseOn" fill none: the output stage and the
    playback sample read them themselves. */
inline constexpr std::array<ParameterDefinition, parameterCount> parameterTable { {
    detail::continuous (ParamIds::attack, "Attack", 0.0f, 5000.0f, 0.3f, 1.0f, &EngineSettings::attack),
    detail::continuous (ParamIds::decay, "Decay", 1.0f, 10000.0f, 0.3f, 500.0f, &EngineSettings::decay),
    detail::continuous (ParamIds::sustain, "Sustain", 0.0f, 1.0f, 1.0f, 1.0f, &EngineSettings::sustain),
    detail::continuous (ParamIds::release, "Release", 1.0f, 20000.0f, 0.3f, 200.0f, &EngineSettings::release),
    detail::whole (ParamIds::tuneCoarse, "Tune Coarse", -24, 24, 0, &EngineSettings::tuneCoarse),
    detail::continuous (ParamIds::tuneFine, "Tune Fine", -100.0f, 100.0f, 1.0f, 0.0f, &EngineSettings::tuneFine),
    detail::whole (ParamIds::pbRange, "PB Range", 0, 12, 2, &EngineSettings::pbRange),
    detail::choice (ParamIds::glideMode, "Glide Mode", { "Off", "Legato", "Always" }, &EngineSettings::glideMode),
    detail::continuous (ParamIds::glideTime, "Glide Time", 1.0f, 2000.0f, 0.35f, 200.0f, &EngineSettings::glideTime),
    detail::toggle (ParamIds::dropOn, "Drop On", &EngineSettings::dropOn),
    detail::whole (ParamIds::dropSemis, "Drop Semis", 0, 24, 12, &EngineSettings::dropSemis),
    detail::continuous (ParamIds::dropTime, "Drop Time", 10.0f, 2000.0f, 0.35f, 300.0f, &EngineSettings::dropTime),
    detail::choice (ParamIds::voiceMode, "Voice Mode", { "Poly", "Mono" }, &EngineSettings::mono),
    detail::whole (ParamIds::voices, "Voices", 1, 16, 8, &EngineSettings::voices),
    detail::continuous (ParamIds::velSens, "Velocity Sens", 0.0f, 1.0f, 1.0f, 1.0f, &EngineSettings::velSens),
    detail::choice (ParamIds::trigMode, "Trigger", { "Gate", "One-Shot" }, &EngineSettings::oneShot),
    detail::choice (ParamIds::pitchMode, "Pitch Mode", { "Repitch", "Stretch" }, &EngineSettings::stretch),
    detail::continuous (ParamIds::drive, "Drive", 0.0f, 100.0f, 1.0f, 0.0f, &LofiSettings::drive),
    detail::toggle (ParamIds::lofiOn, "9.31 On", &LofiSettings::on),
    detail::whole (ParamIds::lofiBits, "9.31 Bits", 4, 16, 12, &LofiSettings::bits),
    detail::continuous (ParamIds::lofiRate, "9.31 Rate", 1000.0f, 44100.0f, 0.35f, 26040.0f, &LofiSettings::rate),
    detail::toggle (ParamIds::lofiHardBits, "9.31 Hard Bits", &LofiSettings::hardBits),
    detail::continuous (ParamIds::filterHP, "Filter HP", 20.0f, 2000.0f, 0.3f, 20.0f, &LofiSettings::highPassHz),
    detail::continuous (ParamIds::filterLP, "Filter LP", 200.0f, 20000.0f, 0.3f, 20000.0f, &LofiSettings::lowPassHz),
    detail::continuous (ParamIds::outputGain, "Output", -24.0f, 12.0f, 1.0f, 0.0f),
    detail::continuous (ParamIds::lofiMix, "Grusk Mix", 0.0f, 100.0f, 1.0f, 100.0f, &LofiSettings::mix),
    detail::toggle (ParamIds::reverseOn, "Reverse"),
} };

/** The table row of a parameter id, parameterCount for an id the table does not hold. */
constexpr size_t parameterIndex (std::string_view id) noexcept
{
    for (size_t i = 0; i < parameterCount; ++i)
        if (id == parameterTable[i].id)
            return i;
    return parameterCount;
}

/** A raw parameter value as a settings field of type Field. */
template <typename Field>
constexpr Field settingFromRaw (float raw) noexcept
{
    if constexpr (std::is_same_v<Field, bool>)
        return raw > 0.5f;
    else
        return static_cast<Field> (raw);
}

namespace detail
{
template <typename Settings, typename Field>
constexpr bool fillAs (Settings& settings, const SettingsField& field, float raw) noexcept
{
    const bool fills = std::holds_alternative<Field Settings::*> (field);
    if (fills)
        settings.*std::get<Field Settings::*> (field) = settingFromRaw<Field> (raw);
    return fills;
}
} // namespace detail

/** True when the field is one of Settings. */
template <typename Settings>
constexpr bool isFieldOf (const SettingsField& field) noexcept
{
    return std::holds_alternative<float Settings::*> (field) || std::holds_alternative<int Settings::*> (field)
           || std::holds_alternative<bool Settings::*> (field);
}

/** Sets the field, when it is one of Settings, from a raw value. */
template <typename Settings>
constexpr void fillField (Settings& settings, const SettingsField& field, float raw) noexcept
{
    detail::fillAs<Settings, float> (settings, field, raw) || detail::fillAs<Settings, int> (settings, field, raw)
        || detail::fillAs<Settings, bool> (settings, field, raw);
}

/** A snapshot of every parameter that fills a field of Settings, in table order; rawValue (row)
    gives the raw value of a table row and is asked only for those rows. */
template <typename Settings, typename RawValue>
constexpr Settings makeSettings (RawValue&& rawValue) noexcept
{
    Settings settings;
    for (size_t row = 0; row < parameterCount; ++row)
        if (isFieldOf<Settings> (parameterTable[row].field))
            fillField (settings, parameterTable[row].field, rawValue (row));
    return settings;
}

constexpr EngineSettings::EngineSettings() noexcept
{
    for (const auto& definition : parameterTable)
        fillField (*this, definition.field, definition.defaultValue);
}

constexpr LofiSettings::LofiSettings() noexcept
{
    for (const auto& definition : parameterTable)
        fillField (*this, definition.field, definition.defaultValue);
}
} // namespace qv
