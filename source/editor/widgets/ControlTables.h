#pragma once

#include "editor/CabinetLayout.h"
#include "editor/widgets/ParamKnob.h"
#include "editor/widgets/SegmentSwitch.h"

#include <array>
#include <utility>

// Knobs and switches described by tables, one row per control: the parameter it is bound to, its
// title (a switch's segment texts too) and its place in its parent.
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
    std::array<const char*, 3> options; // unused places are null
    const char* title;
    design::Rect bounds;
};

/** A switch's segment texts, in order. */
inline juce::StringArray optionTexts (const SwitchSpec& spec)
{
    juce::StringArray texts;
    for (const char* option : spec.options)
        if (option != nullptr)
            texts.add (option);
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
