#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
/** The cabinet's look for standard controls: glowing rounded buttons (amber, cyan for the token
    slot) and dark rotary knobs with a cyan pointer inside a ring of 21 amber ticks that light up to
    the current value. Everything else is LookAndFeel_V4's. */
class ArcadeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The component id that gives a button the token slot's cyan glow. */
    static constexpr const char* tokenSlotId = "tokenSlot";
    /** Ticks around a knob. */
    static constexpr int numTicks = 21;

    ArcadeLookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** How many ticks are lit at a slider position (0 to 1): the position's share of 20 steps,
        halves rounded to the even neighbour, plus the first tick. */
    static int litTicks (float sliderPosProportional) noexcept;
};
} // namespace qv
