/*
 * Turns each row of parameterTable into a JUCE parameter and reads the live values back. The
 * layout has to be in the tree before attach can find the tree's atomics by the same ids. From
 * then on reads by row need no lookup, while rawValueOf looks its id up on every call.
 */
#include "processor/Parameters.h"

namespace qv
{
namespace
{
/** A whole-number parameter that says it is stepped: JUCE's VST3 wrapper gives a host the step
    count only for discrete parameters, and a host that knows the steps sends values that survive
    the snapping to whole numbers. */
class SteppedIntParameter final : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;

    bool isDiscrete() const override { return true; }
};

juce::StringArray choiceTexts (const ParameterDefinition& definition)
{
    juce::StringArray texts;
    // Null slots are skipped, so a choice's index counts only the texts before it.
    for (const auto* text : definition.choices)
        if (text != nullptr)
            texts.add (text);
    return texts;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDefinition& definition)
{
    const juce::ParameterID id { definition.id, 0 };

    switch (definition.kind)
    {
        case ParameterKind::whole:
            return std::make_unique<SteppedIntParameter> (id, definition.name, (int) definition.min,
                                                          (int) definition.max, (int) definition.defaultValue);
        case ParameterKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, definition.name, choiceTexts (definition),
                                                                 (int) definition.defaultValue);
        case ParameterKind::toggle:
            // A default of exactly 0.5 is off.
            return std::make_unique<juce::AudioParameterBool> (id, definition.name, definition.defaultValue > 0.5f);
        case ParameterKind::continuous: break;
    }

    // Interval 0 means no snapping. Skew bends the travel: over 0 to 100 with skew 0.5, value 25
    // sits at sqrt (0.25) = 0.5, the middle.
    return std::make_unique<juce::AudioParameterFloat> (
        id, definition.name, juce::NormalisableRange<float> (definition.min, definition.max, 0.0f, definition.skew, false),
        definition.defaultValue);
}
} // namespace

float rawValueOf (const juce::AudioProcessorValueTreeState& tree, const char* id) noexcept
{
    const auto* value = tree.getRawParameterValue (id);
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& definition : parameterTable)
        layout.add (makeParameter (definition));
    return layout;
}

void RawParameterValues::attach (juce::AudioProcessorValueTreeState& tree)
{
    // These pointers lead into the tree's own atomics, so the tree must outlive every read through
    // them.
    for (size_t row = 0; row < parameterCount; ++row)
        values[row] = tree.getRawParameterValue (parameterTable[row].id);
}
} // namespace qv
