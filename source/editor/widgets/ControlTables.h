#pragma once

#include "editor/CabinetLayout.h"
#include "editor/widgets/ParamKnob.h"
#include "editor/widgets/SegmentSwitch.h"
#include "model/ParameterTable.h"

#include <array>
#include <utility>

// Knobs and switches described by tables, one row per control: the parameter it is bound to, its
// title (a toggle switch's segment texts too) and its place in its parent.
namespace qv
{
struct KnobSpec
{
    const char* paramID;
    const char* title;
    design::Rect bounds;
};

struct SwitchSpec
{
    const char* paramID;
    const char* title;
    design::Rect bounds;
    std::array<const char*, 2> toggleTexts {}; // a toggle's off and on segments; a choice shows its own texts
};

/** True when every switch of the table has its segment texts from one place: a choice parameter's
    from its texts, a toggle's from its row. */
template <size_t N>
constexpr bool switchTextsComplete (const std::array<SwitchSpec, N>& table)
{
    for (const auto& spec : table)
    {
        const auto row = parameterIndex (spec.paramID);
        if (row == parameterCount)
            return false;
        const bool ownTexts = spec.toggleTexts[0] != nullptr && spec.toggleTexts[1] != nullptr;
        const bool noTexts = spec.toggleTexts[0] == nullptr && spec.toggleTexts[1] == nullptr;
        const auto kind = parameterTable[row].kind;
        if (! ((kind == ParameterKind::toggle && ownTexts) || (kind == ParameterKind::choice && noTexts)))
            return false;
    }
    return true;
}

/** A switch's segment texts, in order: a choice parameter's texts in capitals, or a toggle's own. */
inline juce::StringArray optionTexts (const SwitchSpec& spec)
{
    const auto& definition = parameterTable[parameterIndex (spec.paramID)];
    juce::StringArray texts;
    if (definition.kind != ParameterKind::choice)
        texts.addArray (spec.toggleTexts.begin(), spec.toggleTexts.end());
    else
        for (const char* choice : definition.choices)
            if (choice != nullptr)
                texts.add (juce::String (choice).toUpperCase());
    return texts;
}

namespace detail
{
template <size_t N, size_t... I>
std::array<ParamKnob, N> makeKnobs (QuorvelProcessor& p, const std::array<KnobSpec, N>& table, std::index_sequence<I...>)
{
    return { { ParamKnob (p, table[I].paramID, table[I].title)... } };
}

template <size_t N, size_t... I>
std::array<SegmentSwitch, N> makeSwitches (QuorvelProcessor& p, const std::array<SwitchSpec, N>& table,
                                           std::index_sequence<I...>)
{
    return { { SegmentSwitch (p, table[I].paramID, optionTexts (table[I]), table[I].title)... } };
}
} // namespace detail

/** One knob per row of the table, in its order. */
template <size_t N>
std::array<ParamKnob, N> makeKnobs (QuorvelProcessor& processor, const std::array<KnobSpec, N>& table)
{
    return detail::makeKnobs (processor, table, std::make_index_sequence<N>());
}

/** One switch per row of the table, in its order. */
template <size_t N>
std::array<SegmentSwitch, N> makeSwitches (QuorvelProcessor& processor, const std::array<SwitchSpec, N>& table)
{
    return detail::makeSwitches (processor, table, std::make_index_sequence<N>());
}

/** Places each control at its row's rectangle in its parent. */
template <typename Control, typename Spec, size_t N>
void placeControls (std::array<Control, N>& controls, const std::array<Spec, N>& table)
{
    for (size_t i = 0; i < N; ++i)
        controls[i].setBounds (table[i].bounds.toRectangle());
}
} // namespace qv
