#pragma once

#include "engine/Units.h" // decibelsToGain: the law of the "outputGain" parameter
#include "model/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace qv
{
/** The parameters of parameterTable, in its order (also the order the host lists them). */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The raw value of a parameter of the tree, 0 for an id it does not hold. Any thread. */
float rawValueOf (const juce::AudioProcessorValueTreeState& tree, const char* id) noexcept;

/** Whether a switch parameter of the tree is on, read as the settings read it. Any thread. */
inline bool isSwitchedOn (const juce::AudioProcessorValueTreeState& tree, const char* id) noexcept
{
    return settingFromRaw<bool> (rawValueOf (tree, id));
}

/** Raw values of the parameters: the parameter tree's atomics, one per table row, read lock-free
    on any thread once attached. */
class RawParameterValues
{
public:
    /** Caches the tree's value of every table row. Constructing thread, before any read. */
    void attach (juce::AudioProcessorValueTreeState& tree);

    /** The value of a table row. */
    const std::atomic<float>* at (size_t row) const noexcept { return values[row]; }

    /** The value behind a parameter id, found while compiling. */
    template <const char* const& id>
    const std::atomic<float>* of() const noexcept
    {
        constexpr auto row = parameterIndex (id);
        static_assert (row < parameterCount, "not a parameter id");
        return values[row];
    }

private:
    std::array<std::atomic<float>*, parameterCount> values {};
};
} // namespace qv
