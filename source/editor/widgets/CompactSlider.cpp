/*
 * Converts slider values to short texts and back through two free functions, which the slider's
 * overrides call. The drag callbacks keep a flag that tells the double-click handler whether a
 * gesture is already open.
 */
#include "editor/widgets/CompactSlider.h"

#include <cmath>
#include <cstring>

namespace qv
{
juce::String compactValueText (const juce::String& paramID, double value)
{
    if (paramID == "lofiMix")
        return juce::String (value, 0) + "%";

    // The size without its sign picks the form, so negative values shorten alike. The "k" form
    // starts at 10000: 2500 keeps its four digits, 26000 becomes 26.0k.
    const double a = std::abs (value);
    if (a >= 10000.0)
        return juce::String (value / 1000.0, 1) + "k";
    if (a >= 100.0)
        return juce::String (value, 0);
    if (a >= 10.0)
        return juce::String (value, 1);
    return juce::String (value, 2);
}

std::optional<double> parseCompactValueText (const juce::String& text)
{
    auto number = text.trim();
    // Units go before the "k" is looked for, so "26.0k ms" is cut to "26.0k" and reads as 26000.
    for (const char* unit : { "%", "ms" })
        if (number.endsWithIgnoreCase (unit))
            number = number.dropLastCharacters ((int) std::strlen (unit)).trimEnd();

    double multiplier = 1.0;
    if (number.endsWithIgnoreCase ("k"))
    {
        multiplier = 1000.0;
        number = number.dropLastCharacters (1).trimEnd();
    }

    // Without this test a text with no digits would read as 0 and could not be told from a typed
    // 0.
    if (! number.containsAnyOf ("0123456789"))
        return std::nullopt;
    return number.getDoubleValue() * multiplier;
}

juce::String CompactSlider::getTextFromValue (double value)
{
    return compactValueText (paramID, value);
}

double CompactSlider::getValueFromText (const juce::String& text)
{
    return parseCompactValueText (text).value_or (getValue());
}

void CompactSlider::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! gestureOpen)
    {
        juce::Slider::mouseDoubleClick (event);
        return;
    }

    const double target = getDoubleClickReturnValue();
    // A return value outside the slider's range leaves the value alone.
    if (isDoubleClickReturnEnabled() && isEnabled() && target >= getMinimum() && target <= getMaximum())
        setValue (target, juce::sendNotificationSync);
}

void CompactSlider::startedDragging()
{
    gestureOpen = true;
}
void CompactSlider::stoppedDragging()
{
    gestureOpen = false;
}
} // namespace qv
