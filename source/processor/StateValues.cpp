/*
 * Reads numbers and switches from a tree's properties, keeping a missing value apart from an
 * unusable one. The public readers test for absence first, so an empty optional from the helpers
 * after that can only mean damage. Integers and floats both pass through a finite double and are
 * range-checked before they are narrowed.
 */
#include "processor/StateValues.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace qv
{
namespace
{
bool isAbsent (const juce::ValueTree& tree, const juce::Identifier& id)
{
    // A property that exists but holds void counts as missing too.
    const auto* value = tree.getPropertyPointer (id);
    return value == nullptr || value->isVoid();
}

std::optional<double> readFiniteNumber (const juce::ValueTree& tree, const juce::Identifier& id)
{
    if (isAbsent (tree, id))
        return {};

    const auto number = (double) tree[id];
    if (! std::isfinite (number))
        return {};
    return number;
}

std::optional<int> readWholeNumber (const juce::ValueTree& tree, const juce::Identifier& id)
{
    const auto number = readFiniteNumber (tree, id);
    // The cast drops the fraction, so anything strictly between these bounds fits: 2147483647.9
    // gives 2147483647, while 2147483648.0 is refused. A double holds both bounds exactly.
    if (! number || *number <= (double) std::numeric_limits<int>::min() - 1.0
        || *number >= (double) std::numeric_limits<int>::max() + 1.0)
        return {};
    return (int) *number;
}
} // namespace

std::optional<float> readFiniteFloat (const juce::ValueTree& tree, const juce::Identifier& id)
{
    const auto number = readFiniteNumber (tree, id);
    // 1e39 is a finite double but beyond a float's range, so it is refused before the cast.
    if (! number || std::abs (*number) > (double) FLT_MAX)
        return {};
    return (float) *number;
}

double readDouble (const juce::ValueTree& tree, const juce::Identifier& id, double ifAbsent, double ifDamaged)
{
    return isAbsent (tree, id) ? ifAbsent : readFiniteNumber (tree, id).value_or (ifDamaged);
}

float readFloat (const juce::ValueTree& tree, const juce::Identifier& id, float ifAbsent, float ifDamaged)
{
    return isAbsent (tree, id) ? ifAbsent : readFiniteFloat (tree, id).value_or (ifDamaged);
}

int readInt (const juce::ValueTree& tree, const juce::Identifier& id, int ifAbsent, int ifDamaged)
{
    return isAbsent (tree, id) ? ifAbsent : readWholeNumber (tree, id).value_or (ifDamaged);
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& id, bool ifAbsent, bool ifDamaged)
{
    if (isAbsent (tree, id))
        return ifAbsent;

    const auto& value = tree[id];
    // Only a double or a text can yield NaN or infinity here; other kinds go straight to the
    // conversion.
    if ((value.isDouble() || value.isString()) && ! std::isfinite ((double) value))
        return ifDamaged;
    return (bool) value;
}
} // namespace qv
