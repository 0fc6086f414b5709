#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace qv
{
// Tolerant readers of state values. Values come back typed from the host state and as text from
// preset files. An absent value takes `ifAbsent`. A number that is not finite, or that the target
// type cannot hold, is damage and gives `ifDamaged`: converting it would be undefined or would
// send NaN and infinity on to the sound code. Any thread.

/** The value as a float, or nothing when it is absent, not finite or beyond a float's range. */
std::optional<float> readFiniteFloat (const juce::ValueTree& tree, const juce::Identifier& id);

double readDouble (const juce::ValueTree& tree, const juce::Identifier& id, double ifAbsent, double ifDamaged);
float readFloat (const juce::ValueTree& tree, const juce::Identifier& id, float ifAbsent, float ifDamaged);
int readInt (const juce::ValueTree& tree, const juce::Identifier& id, int ifAbsent, int ifDamaged);
bool readBool (const juce::ValueTree& tree, const juce::Identifier& id, bool ifAbsent, bool ifDamaged);
} // namespace qv
