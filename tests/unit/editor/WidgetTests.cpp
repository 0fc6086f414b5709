// The knob's compact texts and typed values, the segment switch, the core medallion and the
// drawer, each on its own.
#include "EditorTestSupport.h"

using namespace qv;
using namespace qv::test;

// --- Knob texts ----------------------------------------------------------------------------

TEST (CompactText, shortFormsThatFitTheValueBox)
{
    // The number of decimals follows the size of the value before rounding: 9.999 is still under
    // 10, so it keeps two and reads 10.00, while 99.96 is under 100, keeps one and reads 100.0.
    // 10000 takes the k form, but 1234.567 is written out. Percent texts drop a zero fraction, so
    // 100.0 reads 100% and 37.5 keeps its decimal.
    const struct
    {
        const char* id;
        double value;
        const char* text;
    } cases[] = {
        { "lofiMix", 100.0, "100%" },     { "lofiMix", 37.5, "37.5%" },     { "lofiMix", 0.0, "0%" },
        { "attack", 9.999, "10.00" },     { "attack", 99.96, "100.0" },     { "attack", 10000.0, "10.0k" },
        { "tuneFine", -12.0, "-12.0" },   { "lofiRate", 26040.0, "26.0k" }, { "filterLP", 20000.0, "20.0k" },
        { "decay", 350.0, "350" },        { "decay", 123.456, "123.456" },  { "decay", 1234.567, "1234.57" },
        { "tuneFine", -3.2, "-3.20" },    { "sustain", 1.0, "1.00" },       { "glideTime", 12.5, "12.5" },
        { "tuneCoarse", -24.0, "-24.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (compactValueText (c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST (CompactText, typedTextsAreReadAsTheBoxShowsThem)
{
    // Reading is looser than writing. Spaces and letter case do not matter, a k multiplies by
    // 1000, and a percent sign or ms is dropped, so " 1.5 K " gives 1500 and "250ms" gives 250.
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        { "15.0k", 15000.0 },  { "22.0k", 22000.0 }, { "50%", 50.0 },  { "250 ms", 250.0 }, { "250ms", 250.0 },
        { " 1.5 K ", 1500.0 }, { "-12.0", -12.0 },   { "350", 350.0 }, { "37.5 %", 37.5 },
    };
    for (const auto& c : cases)
    {
        const auto value = parseCompactValueText (c.text);
        // Fatal on failure, because the next check dereferences the optional.
        ASSERT_TRUE (value.has_value()) << c.text;
        EXPECT_DOUBLE_EQ (*value, c.value) << c.text;
    }
    // Text without a number gives an empty optional rather than 0, so a caller can tell it from a
    // typed zero.
    EXPECT_FALSE (parseCompactValueText ("loud").has_value());
    EXPECT_FALSE (parseCompactValueText ("").has_value());
}

namespace
{
// Google Test builds a new fixture for each test, so a parameter moved in one test is back at its
// initial value in the next.
struct KnobFixture : ::testing::Test
{
    QuorvelProcessor processor;

    /** Types text into the knob's value box the way a user does, and presses Return. */
    static void type (ParamKnob& knob, const juce::String& text)
    {
        // The slider must hold exactly one label, its value box. A failure here returns from this
        // helper only; the calling test carries on with its own checks.
        auto labels = findAll<juce::Label> (knob.getSlider());
        ASSERT_EQ (labels.size(), 1u);
        // The synchronous notification lets the slider read the text before setText returns, so
        // callers can check the parameter at once without running a message loop.
        labels[0]->setText (text, juce::sendNotificationSync);
    }
};
} // namespace

TEST_F (KnobFixture, theValueBoxShowsTheCompactText)
{
    // No value is set first, so the expected texts come from the initial values of a fresh
    // processor.
    ParamKnob lowPass (processor, "filterLP", "LOW PASS");
    ParamKnob mix (processor, "lofiMix", "GRUSK MIX");
    ParamKnob rate (processor, "lofiRate", "RATE");
    EXPECT_EQ (lowPass.getSlider().getTextFromValue (lowPass.getSlider().getValue()), "20.0k");
    EXPECT_EQ (mix.getSlider().getTextFromValue (mix.getSlider().getValue()), "100%");
    EXPECT_EQ (rate.getSlider().getTextFromValue (rate.getSlider().getValue()), "26.0k");
    // The slider's text function can be right while the box still holds an older text, so the
    // label itself is read too.
    EXPECT_EQ (findAll<juce::Label> (rate.getSlider()).at (0)->getText(), "26.0k");
}

TEST_F (KnobFixture, typedTextsSetTheValuesTheyName)
{
    // The box is rewritten from the value after typing, so it need not repeat what was typed: "250
    // ms" comes back as 250, and "1.2k" as 1200 because that value is too small for the k form.
    const struct
    {
        const char* id;
        const char* text;
        float value;
        const char* shownAfter;
    } cases[] = {
        { "filterLP", "15.0k", 15000.0f, "15.0k" }, { "lofiRate", "22.0k", 22000.0f, "22.0k" },
        { "lofiMix", "50%", 50.0f, "50%" },         { "attack", "250 ms", 250.0f, "250" },
        { "filterHP", "1.2k", 1200.0f, "1200" },
    };

    for (const auto& c : cases)
    {
        // The processor is shared by the cases, which is harmless as each one moves a different
        // parameter.
        ParamKnob knob (processor, c.id, "TITLE");
        auto* parameter = processor.getParameterTree().getParameter (c.id);
        // Counting starts after the knob is built, so only what the typing causes is counted.
        GestureCounter gestures (*parameter);
        type (knob, c.text);
        // The tolerance is relative, leaving room for float rounding across the ranges: 0.15 at
        // 15000, but 0.0005 at 50.
        EXPECT_NEAR (plainValue (processor, c.id), c.value, c.value * 1.0e-5f) << c.id << " " << c.text;
        // A host must see typed text as one complete edit, with a single begin and a single end.
        EXPECT_EQ (gestures.begins, 1) << c.text;
        EXPECT_EQ (gestures.ends, 1) << c.text;
        EXPECT_EQ (findAll<juce::Label> (knob.getSlider()).at (0)->getText(), c.shownAfter) << c.text;
    }
}

TEST_F (KnobFixture, textWithoutANumberLeavesTheValue)
{
    ParamKnob knob (processor, "decay", "DECAY");
    setPlainValue (processor, "decay", 700.0f);
    // Plain number parsing would turn this text into 0, so 700 still standing shows that the text
    // was refused and not read as a number.
    type (knob, "loud");
    EXPECT_NEAR (plainValue (processor, "decay"), 700.0f, 0.01f);
}

TEST_F (KnobFixture, styleAndLayout)
{
    ParamKnob knob (processor, "drive", "DRIVE");
    knob.setBounds (0, 0, 88, 130);
    auto& slider = knob.getSlider();
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_FALSE (slider.isTextBoxEditable() == false);
    // These sizes belong with the compact texts, which are kept short to fit this box.
    EXPECT_EQ (slider.getTextBoxWidth(), 64);
    EXPECT_EQ (slider.getTextBoxHeight(), 20);
    EXPECT_FALSE (slider.isScrollWheelEnabled());
    EXPECT_EQ (slider.getComponentID(), "drive");
    // The title takes the top 17 pixels and the slider the rest of the height: 130 - 17 = 113.
    EXPECT_EQ (knob.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 88, 17));
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (0, 17, 88, 113));
    EXPECT_EQ (knob.getLabel().getFont().getHeight(), 13.0f);
    EXPECT_TRUE (knob.getLabel().getFont().isBold());
}

TEST_F (KnobFixture, theMouseWheelDoesNotTurnTheKnob)
{
    ParamKnob knob (processor, "release", "RELEASE");
    knob.setBounds (0, 0, 76, 112);
    const float before = plainValue (processor, "release");
    juce::MouseWheelDetails wheel { 0.0f, 1.0f, false, false, false };
    // The wheel event goes straight to the slider with a full unit of vertical movement. Nothing
    // may write the parameter, so the values are compared exactly, without a tolerance.
    knob.getSlider().mouseWheelMove (mouseEventOn (knob.getSlider(), { 38.0f, 40.0f }, 0), wheel);
    EXPECT_EQ (plainValue (processor, "release"), before);
}

TEST_F (KnobFixture, aWholeDoubleClickSendsBalancedGesturesNeverNested)
{
    ParamKnob knob (processor, "glideTime", "GLIDE");
    knob.setBounds (0, 0, 72, 112);
    // 900 is well away from the default of 200, so the return to the default can be seen at the
    // end.
    setPlainValue (processor, "glideTime", 900.0f);
    auto& slider = knob.getSlider();
    // Attached after the value was set above, so that change does not enter the counts.
    GestureCounter gestures (*processor.getParameterTree().getParameter ("glideTime"));

    const juce::Point<float> centre (36.0f, 40.0f);
    slider.mouseDown (mouseEventOn (slider, centre, 1));
    slider.mouseUp (mouseEventOn (slider, centre, 1));
    slider.mouseDown (mouseEventOn (slider, centre, 2));
    // The double click arrives while the second press is still held and its gesture is open. A
    // reset that opened a gesture of its own here would nest, and the deepest count would reach 2.
    slider.mouseDoubleClick (mouseEventOn (slider, centre, 2));
    slider.mouseUp (mouseEventOn (slider, centre, 2));

    // One gesture per press; the return to the default happens inside the second.
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_EQ (gestures.deepest, 1);
    // The reset must fall between a begin and an end, or a host recording automation could miss
    // it.
    EXPECT_EQ (gestures.valueChangesOutsideGestures, 0);
    EXPECT_NEAR (plainValue (processor, "glideTime"), 200.0f, 0.01f);
}

TEST_F (KnobFixture, aDoubleClickOutsideAPressIsOneGesture)
{
    ParamKnob knob (processor, "dropTime", "TIME");
    setPlainValue (processor, "dropTime", 900.0f);
    GestureCounter gestures (*processor.getParameterTree().getParameter ("dropTime"));
    // No mouseDown comes first, so no gesture is open and the reset has to begin and end its own.
    // Together with the test above, this covers both states the handler can meet.
    knob.getSlider().mouseDoubleClick (mouseEventOn (knob.getSlider(), { 10.0f, 10.0f }, 2));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_NEAR (plainValue (processor, "dropTime"), 300.0f, 0.01f);
}

TEST_F (KnobFixture, anUnknownIdLeavesTheKnobFree)
{
    // With no parameter behind it the knob must still construct, carry its id and act as a plain
    // slider: 5 is kept, with nothing to pull it back.
    ParamKnob knob (processor, "noSuchParameter", "NONE");
    knob.getSlider().setValue (5.0);
    EXPECT_EQ (knob.getSlider().getValue(), 5.0);
    EXPECT_EQ (knob.getSlider().getComponentID(), "noSuchParameter");
}

// --- Segment switch ------------------------------------------------------------------------

namespace
{
struct SwitchFixture : ::testing::Test
{
    QuorvelProcessor processor;

    // Returns the state of all segments, so a comparison also catches two lit at once or none.
    static std::vector<bool> lit (const SegmentSwitch& s)
    {
        std::vector<bool> states;
        for (int i = 0; i < s.getNumSegments(); ++i)
            states.push_back (s.getSegment (i)->getToggleState());
        return states;
    }

    /** Writes a raw value straight into the tree's atomic, as no parameter would allow. */
    void forceRaw (const char* id, float value)
    {
        // The store bypasses the parameter's range, snapping and listeners, so the switch can
        // learn of the value only by reading it in tick(). The id must exist, since the pointer is
        // used unchecked.
        processor.getParameterTree().getRawParameterValue (id)->store (value);
    }
};
} // namespace

TEST_F (SwitchFixture, theLitSegmentFollowsTheRoundedValue)
{
    SegmentSwitch glide (processor, "glideMode", { "OFF", "LEGATO", "ALWAYS" }, "GLIDE MODE");
    // Halves round to the even neighbour, so 0.5 lights segment 0 and 1.5 lights segment 2. Values
    // outside the range are held to the ends: -3 lights the first segment and 7 the last.
    const struct
    {
        float raw;
        std::vector<bool> lit;
    } cases[] = {
        { 0.0f, { true, false, false } },  { 1.0f, { false, true, false } }, { 2.0f, { false, false, true } },
        { 0.5f, { true, false, false } },  { 1.5f, { false, false, true } }, { 2.5f, { false, false, true } },
        { -3.0f, { true, false, false } }, { 7.0f, { false, false, true } },
    };
    for (const auto& c : cases)
    {
        forceRaw ("glideMode", c.raw);
        // Called directly, so the test does not depend on when the timer fires.
        glide.tick();
        EXPECT_EQ (lit (glide), c.lit) << c.raw;
    }
}

TEST_F (SwitchFixture, aClickSetsTheParameterLightsAtOnceAndFlashes)
{
    SegmentSwitch pitch (processor, "pitchMode", { "REPITCH", "STRETCH" }, "PITCH");
    GestureCounter gestures (*processor.getParameterTree().getParameter ("pitchMode"));

    // The click handler runs here rather than from the message loop, where the switch's own timer
    // could fade the flash before it is read.
    pitch.getSegment (1)->onClick();
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (plainValue (processor, "pitchMode"), 1.0f);
    // Checked without a tick in between: the click itself must move the light and not leave it to
    // the next poll.
    EXPECT_EQ (lit (pitch), (std::vector<bool> { false, true }));
    EXPECT_FLOAT_EQ (pitch.getFlash(), 0.88f);

    // The lit segment, clicked again, still sends a gesture and flashes.
    pitch.getSegment (1)->onClick();
    // The counter runs on from the first click, so 2 means one more gesture although the value did
    // not change.
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_FLOAT_EQ (pitch.getFlash(), 0.88f);

    float previous = pitch.getFlash();
    int ticks = 0;
    // The limit of 20 ends the loop if the flash should stop fading.
    while (pitch.getFlash() > 0.0f && ticks < 20)
    {
        pitch.tick();
        EXPECT_LT (pitch.getFlash(), previous);
        previous = pitch.getFlash();
        ++ticks;
    }
    // Counted from the level left by the click, so a change to the fade rate shows up here.
    EXPECT_EQ (ticks, 8);
}

TEST_F (SwitchFixture, buttonsNeverToggleThemselvesAndCarryTheirColours)
{
    SegmentSwitch voice (processor, "voiceMode", { "POLY", "MONO" }, "VOICE");
    for (int i = 0; i < 2; ++i)
    {
        auto* b = voice.getSegment (i);
        // The lit state comes from the parameter. A button that toggled itself, or a radio group
        // switching off its neighbours, would show a state the parameter may not hold; group 0
        // means no group.
        EXPECT_FALSE (b->getClickingTogglesState());
        EXPECT_EQ (b->getRadioGroupId(), 0);
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOnId), juce::Colour (0xFF050912));
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), juce::Colour (0xFFFFFFFF));
    }
    EXPECT_EQ (voice.getTitleLabel().findColour (juce::Label::textColourId), juce::Colour (0xFFBDEFFF));
    EXPECT_EQ (voice.getTitleLabel().getFont().getHeight(), 12.5f);
}

TEST_F (SwitchFixture, segmentsShareTheWidthLeavingTheRemainderAtTheRight)
{
    SegmentSwitch glide (processor, "glideMode", { "OFF", "LEGATO", "ALWAYS" }, "GLIDE MODE");
    // Each segment gets 205 / 3 = 68 pixels and is drawn one pixel in on every side, so they start
    // at 1, 69 and 137 and are 66 wide. The odd pixel stays free at the right. Below the 17 pixel
    // title, 33 - 2 = 31 is left for the height.
    glide.setBounds (0, 0, 205, 50);
    EXPECT_EQ (glide.getTitleLabel().getBounds(), juce::Rectangle<int> (0, 0, 205, 17));
    EXPECT_EQ (glide.getSegment (0)->getBounds(), juce::Rectangle<int> (1, 18, 66, 31));
    EXPECT_EQ (glide.getSegment (1)->getBounds(), juce::Rectangle<int> (69, 18, 66, 31));
    EXPECT_EQ (glide.getSegment (2)->getBounds(), juce::Rectangle<int> (137, 18, 66, 31));
}

TEST_F (SwitchFixture, anUnknownIdLightsNothingAndClicksOnlyFlash)
{
    SegmentSwitch unknown (processor, "noSuchParameter", { "A", "B" }, "NONE");
    unknown.tick();
    EXPECT_EQ (lit (unknown), (std::vector<bool> { false, false }));
    // triggerClick only posts the click, so the message loop has to run before the flash can
    // appear.
    unknown.getSegment (0)->triggerClick();
    runMessageLoopUntil ([&] { return unknown.getFlash() > 0.0f; });
    EXPECT_FLOAT_EQ (unknown.getFlash(), 0.88f);
    EXPECT_EQ (lit (unknown), (std::vector<bool> { false, false }));

    // With no segments there is nothing to divide the width by; layout and tick must both cope
    // with a count of zero, even on a parameter that exists.
    SegmentSwitch empty (processor, "glideMode", {}, "EMPTY");
    empty.setBounds (0, 0, 100, 40);
    empty.tick();
    EXPECT_EQ (empty.getNumSegments(), 0);
}

TEST_F (SwitchFixture, hostAutomationMovesTheLitSegmentWithinATickWithoutFlash)
{
    SegmentSwitch character (processor, "lofiOn", { "CLEAN", "9.31" }, "CHARACTER");
    setPlainValue (processor, "lofiOn", 1.0f);
    // No tick() is called here: the switch has to notice the change through its own timer while
    // the message loop runs.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return character.getSegment (1)->getToggleState(); }, 500));
    // The flash answers clicks only; a change from the host moves the light silently.
    EXPECT_EQ (character.getFlash(), 0.0f);
}

// --- Core medallion and drawer -------------------------------------------------------------

TEST (CoreMedallion, pulsesOnAChangeAfterConstructionOnly)
{
    QuorvelProcessor processor;
    // Set before the medallion exists, so the first tick must find nothing new. A medallion that
    // assumed it starts off would pulse here.
    setPlainValue (processor, "lofiOn", 1.0f);
    CoreMedallion medallion (processor);
    EXPECT_TRUE (medallion.isShowingOn());
    medallion.tick();
    EXPECT_EQ (medallion.getFlash(), 0.0f);

    setPlainValue (processor, "lofiOn", 0.0f);
    medallion.tick();
    EXPECT_FALSE (medallion.isShowingOn());
    EXPECT_FLOAT_EQ (medallion.getFlash(), 0.965f);

    setPlainValue (processor, "lofiOn", 1.0f);
    medallion.tick();
    EXPECT_TRUE (medallion.isShowingOn());
    // Starts at 1 because the tick that noticed the change already counts as the first of the 29.
    int ticks = 1;
    while (medallion.getFlash() > 0.0f && ticks < 60)
    {
        medallion.tick();
        ++ticks;
    }
    EXPECT_EQ (ticks, 29);
}

TEST (CoreMedallion, clicksPassThrough)
{
    QuorvelProcessor processor;
    juce::Component parent;
    parent.setBounds (0, 0, 200, 200);
    parent.setVisible (true);
    CoreMedallion medallion (processor);
    parent.addAndMakeVisible (medallion);
    medallion.setBounds (50, 50, 96, 96);
    // (98, 98) is the medallion's centre, 50 + 48 on each axis. Getting the parent back means the
    // medallion lets the mouse through there.
    EXPECT_EQ (parent.getComponentAt (98, 98), &parent);
}

TEST (CoreMedallion, ringAndRestingGlow)
{
    QuorvelProcessor processor;
    // Turned on before construction, so no pulse is running and the picture shows the glow at
    // rest.
    setPlainValue (processor, "lofiOn", 1.0f);
    CoreMedallion medallion (processor);
    medallion.setBounds (0, 0, 96, 96);
    const auto image = snapshot (medallion);

    // The ring, on, is pink at the box (7, 7, 82, 82); the resting glow reaches 5 pixels outside it.
    EXPECT_GT (image.getPixelAt (48, 7).getRed(), 200);
    // The glow ends at 7 - 5 = 2, so row 3 lies inside it and row 0 beyond it.
    EXPECT_GT (image.getPixelAt (48, 3).getAlpha(), 20);
    EXPECT_EQ (image.getPixelAt (48, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (GruskDrawer, hairlineOnlyWhenWideEnough)
{
    QuorvelProcessor processor;
    StatusLines statusLines;
    GruskDrawer drawer (processor, statusLines);
    // Reads the same pixel at either width. It lies inside both, so the difference comes from the
    // hairline and not from reading outside the image.
    const auto hairlineAt = [&] (int width) {
        drawer.setBounds (0, 0, width, 200);
        const auto image = snapshot (drawer);
        return image.getPixelAt (262, 35);
    };

    const auto wide = hairlineAt (1373);
    EXPECT_GT (wide.getBlue(), wide.getRed() + 20); // cyan over the tray
    const auto narrow = hairlineAt (447);
    // Without the hairline the bare tray colour is left, give or take a little rounding.
    EXPECT_LT (colourDistance (narrow, juce::Colour (0xFF131A20)), 4);
}
