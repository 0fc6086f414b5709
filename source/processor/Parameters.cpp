#include "processor/Parameters.h"

#include <cmath>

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

juce::StringArray choiceTexts (const ParameterSpec& spec)
{
    juce::StringArray texts;
    for (const auto* text : spec.choices)
        if (text != nullptr)
            texts.add (text);
    return texts;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
{
    const juce::ParameterID id { spec.id, 0 };

    switch (spec.kind)
    {
        case ParameterKind::whole:
            return std::make_unique<SteppedIntParameter> (id, spec.name, (int) spec.min, (int) spec.max, (int) spec.defaultValue);
        case ParameterKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, spec.name, choiceTexts (spec), (int) spec.defaultValue);
        case ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f);
        case ParameterKind::continuous:
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (id, spec.name,
                                                        juce::NormalisableRange<float> (spec.min, spec.max, 0.0f, spec.skew, false),
                                                        spec.defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : parameterTable)
        layout.add (makeParameter (spec));
    return layout;
}

void RawParameterValues::attach (juce::AudioProcessorValueTreeState& tree)
{
    for (size_t row = 0; row < parameterCount; ++row)
        values[row] = tree.getRawParameterValue (parameterTable[row].id);
}

float decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}
} // namespace qv
