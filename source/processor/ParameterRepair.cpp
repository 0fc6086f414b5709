#include "processor/ParameterRepair.h"

#include "model/ParameterTable.h"
#include "model/StateIds.h"
#include "processor/StateValues.h"

namespace qv
{
namespace
{
bool hasParameterChild (const juce::ValueTree& params, const char* parameterId)
{
    for (const auto& child : params)
        if (child.hasType (StateIds::param) && child[StateIds::paramId].toString() == parameterId)
            return true;
    return false;
}

/** A copy of a saved parameter tree that the framework can take over as it is. The framework
    keeps the tree it is given and fills in missing parameters without their values, and it
    passes NaN straight on to the host: so every parameter gets a PARAM child, a value that is
    not a finite float is replaced by the parameter's current value, and a missing value by its
    default (what the framework would set). */
juce::ValueTree makeCompleteParameterTree (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& saved)
{
    auto tree = saved.createCopy();

    for (auto child : tree)
    {
        if (! child.hasType (StateIds::param))
            continue;

        const auto id = child[StateIds::paramId].toString();
        auto* parameter = apvts.getParameter (id);
        if (parameter == nullptr)
            continue;

        if (! child.hasProperty (StateIds::paramValue))
            child.setProperty (StateIds::paramValue, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()),
                               nullptr);
        else if (! readFiniteFloat (child, StateIds::paramValue))
            child.setProperty (StateIds::paramValue, (double) apvts.getRawParameterValue (id)->load(), nullptr);
    }

    for (auto* processorParameter : apvts.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processorParameter);
        if (parameter == nullptr || hasParameterChild (tree, parameter->paramID.toRawUTF8()))
            continue;

        juce::ValueTree child { StateIds::param };
        child.setProperty (StateIds::paramId, parameter->paramID, nullptr);
        child.setProperty (StateIds::paramValue, (double) apvts.getRawParameterValue (parameter->paramID)->load(), nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

void resetToDefault (juce::AudioProcessorValueTreeState& apvts, const char* parameterId)
{
    if (auto* parameter = apvts.getParameter (parameterId))
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}
} // namespace

void restoreParameters (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& saved)
{
    if (! saved.isValid())
        return;

    // Which parameters the saved tree lacks must be known before the framework takes it over.
    const bool hadLofiMix = hasParameterChild (saved, ParamIds::lofiMix);
    const bool hadReverse = hasParameterChild (saved, ParamIds::reverseOn);

    apvts.replaceState (makeCompleteParameterTree (apvts, saved));

    // States from before these two parameters existed get a full lofi mix and no reverse.
    if (! hadLofiMix)
        resetToDefault (apvts, ParamIds::lofiMix);
    if (! hadReverse)
        resetToDefault (apvts, ParamIds::reverseOn);
}
} // namespace qv
