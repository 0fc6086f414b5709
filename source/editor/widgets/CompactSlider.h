#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace qv
{
/** A slider whose value box shows a short form of its value that fits 64 pixels (12.5, 350, 26.0k,
    100%) and reads back every text it shows. */
class CompactSlider : public juce::Slider
{
public:
    /** The bound parameter's id; also the slider's component id. */
    juce::String paramID;

    juce::String getTextFromValue (double value) override;

    /** Reads a typed value the way the box shows it: a trailing "k" multiplies by 1000, a "%" or
        "ms" after the number is ignored. Text without a number leaves the value as it is. */
    double getValueFromText (const juce::String& text) override;

    /** A double-click returns to the default inside the gesture its own mouse press opened, so the
        host sees one gesture instead of one nested in another. */
    void mouseDoubleClick (const juce::MouseEvent& event) override;

private:
    void startedDragging() override;
    void stoppedDragging() override;

    bool gestureOpen = false;
};

/** The compact value text: "lofiMix" as a whole-number percentage; otherwise thousands as "k" with
    one decimal, hundreds with none, tens with one and anything smaller with two. */
juce::String compactValueText (const juce::String& paramID, double value);

/** The value a compact text names, or no value when the text holds no number. */
std::optional<double> parseCompactValueText (const juce::String& text);
} // namespace qv
