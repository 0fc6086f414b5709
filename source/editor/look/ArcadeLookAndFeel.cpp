#include "editor/look/ArcadeLookAndFeel.h"

#include "editor/look/Colours.h"

#include <cmath>

namespace qv
{
namespace
{
constexpr juce::uint32 offOutline = 0xFF6D634B;
constexpr juce::uint32 knobBodyLight = 0xFF45526A;
constexpr juce::uint32 knobBodyDark = 0xFF090D15;
constexpr juce::uint32 knobRim = 0xFF75694C;

/** The last lit tick's index at a position; tick i is lit when i is at most this. */
int lastLitTick (float sliderPosProportional) noexcept
{
    // Halves go to the even neighbour under the default rounding mode: 0.125 gives 2.5 and so 2,
    // while 0.375 gives 7.5 and so 8.
    return (int) std::nearbyint (sliderPosProportional * (float) (ArcadeLookAndFeel::numTicks - 1));
}

void drawTicks (juce::Graphics& g, float cx, float cy, float r, float sliderPos, float startAngle, float endAngle)
{
    const int lit = lastLitTick (sliderPos);
    const int steps = ArcadeLookAndFeel::numTicks - 1;

    for (int i = 0; i <= steps; ++i)
    {
        const float a = startAngle + (endAngle - startAngle) * (float) i / (float) steps;
        g.setColour (colours::withAlpha (colours::amber, (juce::uint8) (i <= lit ? 230 : 56)));
        g.drawLine (cx + std::sin (a) * (r + 5.0f), cy - std::cos (a) * (r + 5.0f), cx + std::sin (a) * (r + 8.0f),
                    cy - std::cos (a) * (r + 8.0f), 1.0f);
    }
}

void drawKnobBody (juce::Graphics& g, juce::Rectangle<float> box, float cx, float cy, float r)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 178));
    g.fillEllipse (box.getX() - 3.0f, box.getY() - 3.0f, juce::jmax (0.0f, box.getWidth() + 6.0f),
                   juce::jmax (0.0f, box.getHeight() + 6.0f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (knobBodyLight), cx - r, cy - r, juce::Colour (knobBodyDark),
                                             cx + r, cy + r, false));
    g.fillEllipse (box);

    g.setColour (juce::Colour (knobRim));
    g.drawEllipse (box, 2.0f);
}

void drawKnobPointer (juce::Graphics& g, float cx, float cy, float r, float angle)
{
    // The pointer is built upright around the origin, then rotated, then moved to the centre;
    // moving it first would swing it around the component's corner. With a radius of 40 it spans y
    // from -33 to -11 before the rotation.
    juce::Path pointer;
    pointer.addRoundedRectangle (-2.0f, 7.0f - r, 4.0f, r * 0.55f, 2.0f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (juce::Colour (colours::cyan));
    g.fillPath (pointer);
}
} // namespace

ArcadeLookAndFeel::ArcadeLookAndFeel()
{
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (colours::cyan));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xFF243B55));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (colours::white));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (colours::background));
    // The float overload takes a fraction, so 0.45 becomes an alpha byte of 115.
    setColour (juce::Slider::textBoxOutlineColourId, colours::withAlpha (colours::cyan, 0.45f));
}

int ArcadeLookAndFeel::litTicks (float sliderPosProportional) noexcept
{
    // The clamp covers positions outside 0 to 1: 1.2 would give 25 ticks and becomes 21, and -0.1
    // would give -1 and becomes 0.
    return juce::jlimit (0, numTicks, lastLitTick (sliderPosProportional) + 1);
}

void ArcadeLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Leaves one pixel on each side for the outline, and stays at zero for a button too small to
    // hold that.
    const float w = (float) juce::jmax (0, button.getWidth() - 2);
    const float h = (float) juce::jmax (0, button.getHeight() - 2);
    const bool slot = button.getComponentID() == tokenSlotId;
    const bool on = button.getToggleState();
    const auto base = slot ? colours::cyan : colours::amber;

    // A button that is on gets the strongest tint of its base colour. When off, the token slot
    // keeps a faint cyan tint and other buttons are nearly black.
    if (on)
        g.setColour (colours::withAlpha (base, (juce::uint8) 140));
    else if (slot)
        g.setColour (colours::withAlpha (base, (juce::uint8) 46));
    else
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 209));
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, 5.0f);

    juce::Colour outline;
    if (on || slot)
    {
        // The glow reaches 2 pixels beyond the face on each side and also lies over it, so it must
        // come before the outline to leave that crisp.
        g.setColour (colours::withAlpha (base, (juce::uint8) 56));
        g.fillRoundedRectangle (-1.0f, -1.0f, juce::jmax (0.0f, w + 4.0f), juce::jmax (0.0f, h + 4.0f), 6.0f);
        outline = juce::Colour (base);
    }
    else
    {
        // Only a button that is off and not the token slot shows the mouse over it; the others
        // keep their base colour.
        outline = juce::Colour (shouldDrawButtonAsHighlighted ? colours::cyan : offOutline);
    }

    g.setColour (outline);
    g.drawRoundedRectangle (1.0f, 1.0f, w, h, 5.0f, shouldDrawButtonAsDown ? 3.0f : 1.5f);
}

void ArcadeLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider&)
{
    const juce::Rectangle<float> box ((float) x + 9.0f, (float) y + 9.0f, (float) juce::jmax (0, width - 18),
                                      (float) juce::jmax (0, height - 18));
    const float r = juce::jmin (box.getWidth(), box.getHeight()) * 0.5f;
    const float cx = box.getCentreX();
    const float cy = box.getCentreY();

    drawTicks (g, cx, cy, r, sliderPosProportional, rotaryStartAngle, rotaryEndAngle);
    drawKnobBody (g, box, cx, cy, r);
    drawKnobPointer (g, cx, cy, r, rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle));
}
} // namespace qv
