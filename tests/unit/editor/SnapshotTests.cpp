// The editor painted offscreen: panels over the artwork, the artwork where nothing covers it, the
// drag frame, the knob's tick ring and the token slot's glow.
#include "EditorTestSupport.h"

#include "editor/CabinetBackdrop.h"

#include <cmath>

using namespace qv;
using namespace qv::test;

namespace
{
struct EditorSnapshot : ::testing::Test
{
    QuorvelProcessor processor;
    std::unique_ptr<QuorvelEditor> editor = openEditor (processor);
};
} // namespace

TEST (CabinetArtwork, isCompiledInAtItsDesignSize)
{
    const auto artwork = loadCabinetArtwork();
    ASSERT_TRUE (artwork.isValid());
    EXPECT_EQ (artwork.getWidth(), 1421);
    EXPECT_EQ (artwork.getHeight(), 1107);
    // Loaded once: the cache hands out the same picture.
    EXPECT_EQ (loadCabinetArtwork().getPixelData(), artwork.getPixelData());
}

TEST_F (EditorSnapshot, panelsAreOpaqueOverTheArtwork)
{
    ASSERT_EQ (editor->getWidth(), 1421);
    const auto image = snapshot (*editor);

    const struct
    {
        int x, y;
        juce::uint32 colour;
    } pixels[] = {
        { 395, 70, 0xFF031827 },   // prize counter, left of "<"
        { 1200, 120, 0xFF070C12 }, // right of the trigger and pitch switches
        { 1252, 32, 0xFF070C12 },  // left of the version text
        { 430, 620, 0xFF070C12 },  // edit row, below its fields
        { 82, 850, 0xFF070C12 },   // envelope row, below its knobs
        { 494, 852, 0xFF070C12 },  // middle row, left of the glide switch
        { 1330, 690, 0xFF070C12 }, // tuning row, right of the output knob
    };
    for (const auto& p : pixels)
        EXPECT_TRUE (pixelIs (image, p.x, p.y, juce::Colour (p.colour), 2));
}

TEST_F (EditorSnapshot, theArtworkShowsWhereNothingCoversIt)
{
    const auto image = snapshot (*editor);
    const auto artwork = loadCabinetArtwork();
    // The same coordinates index both pictures. That works because the window is as wide as the
    // artwork, 1421, so the artwork is drawn one to one from the top left corner.
    for (const auto& p : { juce::Point<int> (12, 400), juce::Point<int> (200, 70), juce::Point<int> (1390, 600),
                           juce::Point<int> (700, 880) })
        EXPECT_TRUE (pixelIs (image, p.x, p.y, artwork.getPixelAt (p.x, p.y), 2)) << p.toString();
}

TEST_F (EditorSnapshot, theArtworkStretchesWithTheWindow)
{
    // At this width one window pixel covers 1421 / 1000 = 1.421 artwork pixels, so (8, 300) falls
    // on (11.4, 426.3), read below as (11, 426).
    editor->setSize (1000, 630);
    const auto image = snapshot (*editor);
    const auto artwork = loadCabinetArtwork();
    // A flat stretch of the artwork's side panel stays the same colour when scaled.
    EXPECT_TRUE (pixelIs (image, 8, 300, artwork.getPixelAt (11, 426), 6));
}

namespace
{
/** How many pixels of an area of one image differ from a second image of the area's size. */
int pixelsDiffering (const juce::Image& image, juce::Rectangle<int> area, const juce::Image& expected)
{
    int differing = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            differing += colourDistance (image.getPixelAt (area.getX() + x, area.getY() + y), expected.getPixelAt (x, y))
                         > 2;
    return differing;
}

/** How many pixels of the image outside an area are not the cabinet's background. */
int pixelsOffBackgroundOutside (const juce::Image& image, juce::Rectangle<int> area)
{
    int off = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! area.contains (x, y))
                off += colourDistance (image.getPixelAt (x, y), juce::Colour (0xFF050912)) > 0;
    return off;
}
} // namespace

TEST_F (EditorSnapshot, aHostSizeOffTheProportionsShowsTheWholeCabinetCentredAtOneScale)
{
    // Two taller than the cabinet, two wider: each shows the cabinet exactly as the window of its
    // own proportions at that scale does, centred, with the cabinet's background around it.
    const struct
    {
        int width, height;
        juce::Rectangle<int> cabinet;
    } cases[] = {
        { 1700, 1130, { 0, 29, 1700, 1071 } },
        { 1500, 1100, { 0, 77, 1500, 945 } },
        { 2000, 900, { 285, 0, 1429, 900 } },
        { 1400, 700, { 144, 0, 1111, 700 } },
    };

    // The corner resizer belongs to the window's corner, not to the cabinet.
    const auto cabinetSnapshot = [this] {
        for (auto* corner : findAll<juce::ResizableCornerComponent> (*editor))
            corner->setVisible (false);
        return snapshot (*editor);
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.cabinet.getWidth(), c.cabinet.getHeight());
        const auto proportional = cabinetSnapshot();
        const float scale = editor->getContent().getTransform().mat00;

        editor->setSize (c.width, c.height);
        const auto transform = editor->getContent().getTransform();
        EXPECT_FLOAT_EQ (transform.mat00, scale) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ (transform.mat11, scale) << c.width << " x " << c.height;

        // The artwork's resampling at an offset may round a rare edge pixel the other way.
        const auto image = cabinetSnapshot();
        EXPECT_LE (pixelsDiffering (image, c.cabinet, proportional), c.cabinet.getWidth() * c.cabinet.getHeight() / 10000)
            << c.width << " x " << c.height;
        EXPECT_EQ (pixelsOffBackgroundOutside (image, c.cabinet), 0) << c.width << " x " << c.height;
    }
}

TEST (CabinetBackdrop, theCabinetFillsAWindowOfItsProportionsToWithinAPixel)
{
    for (const auto& [width, height] : { std::pair<int, int> (1421, 895), std::pair<int, int> (1234, 777),
                                         std::pair<int, int> (1066, 672), std::pair<int, int> (710, 447) })
        EXPECT_EQ (cabinetArea (width, height, 895), juce::Rectangle<int> (0, 0, width, height)) << width;
    EXPECT_EQ (cabinetArea (1421, 1107, 1107), juce::Rectangle<int> (0, 0, 1421, 1107));
    EXPECT_EQ (cabinetArea (1421, 1300, 1107), juce::Rectangle<int> (0, 96, 1421, 1107));
}

TEST (CabinetBackdrop, theDragFrameThickensWithTheWidth)
{
    EXPECT_EQ (dragFrameThickness (700), 2);
    EXPECT_EQ (dragFrameThickness (899), 2);
    EXPECT_EQ (dragFrameThickness (900), 3);
    EXPECT_EQ (dragFrameThickness (1421), 4);

    const juce::Image noArtwork;
    for (const auto& [width, thickness] : { std::pair<int, int> (800, 2), std::pair<int, int> (1421, 4) })
    {
        const int height = (int) std::lround (width * 895.0 / 1421.0);
        const auto image = paintInto (width, height, juce::Colours::black,
                                      [&] (juce::Graphics& g) { paintCabinet (g, width, height, 895, noArtwork, true); });
        const auto tint = juce::Colour (0xFF050912).overlaidWith (juce::Colour (0xFF20E6FF).withAlpha ((juce::uint8) 31));

        // Along a row through the middle, away from every panel: frame pixels, then the tint.
        const int y = height / 2;
        for (int x = 0; x < thickness; ++x)
            EXPECT_TRUE (pixelIs (image, x, y, juce::Colour (0xFF20E6FF), 2)) << width << " x " << x;
        EXPECT_TRUE (pixelIs (image, thickness, y, tint, 2)) << width;
        EXPECT_TRUE (pixelIs (image, width - thickness, y, juce::Colour (0xFF20E6FF), 2)) << width;
        EXPECT_TRUE (pixelIs (image, width - thickness - 1, y, tint, 2)) << width;
    }
}

TEST (CabinetBackdrop, withoutArtworkOnlyTheBackgroundAndPanelsShow)
{
    const juce::Image noArtwork;
    const auto image = paintInto (1421, 895, juce::Colours::red,
                                  [&] (juce::Graphics& g) { paintCabinet (g, 1421, 895, 895, noArtwork, false); });
    EXPECT_TRUE (pixelIs (image, 10, 10, juce::Colour (0xFF050912), 0));
    EXPECT_TRUE (pixelIs (image, 400, 60, juce::Colour (0xFF031827), 0));
}

// --- Look-and-feel ------------------------------------------------------------------------

namespace
{
// JUCE measures rotary angles clockwise from the top: 216 degrees is lower left, and 504 degrees,
// a full turn plus 144, is lower right. The end must stay above the start, which is why it exceeds
// 2 pi.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

/** The summed brightness of the red channel around each tick's middle. */
std::vector<int> tickBrightness (float position)
{
    ArcadeLookAndFeel lookAndFeel;
    juce::Slider slider;
    const int size = 120;
    const auto image = paintInto (size, size, juce::Colours::black, [&] (juce::Graphics& g) {
        lookAndFeel.drawRotarySlider (g, 0, 0, size, size, position, startAngle, endAngle, slider);
    });

    const float r = (size - 18) * 0.5f;
    const float c = size * 0.5f;
    std::vector<int> brightness;
    for (int i = 0; i < ArcadeLookAndFeel::numTicks; ++i)
    {
        const float a = startAngle + (endAngle - startAngle) * (float) i / 20.0f;
        const int x = (int) std::floor (c + std::sin (a) * (r + 6.5f));
        const int y = (int) std::floor (c - std::cos (a) * (r + 6.5f));
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                sum += image.getPixelAt (x + dx, y + dy).getRed();
        brightness.push_back (sum);
    }
    return brightness;
}

// Counts ticks from the painted pixels. Each tick is compared with its own brightness at position
// 1.0, since the same tick colour gives different sums at different angles.
int countLit (float position)
{
    const auto all = tickBrightness (1.0f);
    const auto at = tickBrightness (position);
    int lit = 0;
    // Lit means above 60 % of the reference, in whole numbers: against 1000, a sum of 601 counts
    // and 600 does not. A tick that was not drawn at all has reference 0 and is not counted.
    for (size_t i = 0; i < at.size(); ++i)
        lit += at[i] * 10 > all[i] * 6;
    return lit;
}
} // namespace

TEST (ArcadeLookAndFeel, litTicksAtPositions)
{
    // 0.125 is 2.5 steps: the half goes to the even neighbour, so three ticks, not four.
    const std::pair<float, int> cases[] = { { 0.0f, 1 }, { 0.125f, 3 }, { 0.5f, 11 }, { 1.0f, 21 }, { 0.175f, 5 } };
    // The count is the position times 20, rounded, plus one for tick 0: 0.5 gives 10 + 1 = 11, and
    // 0.175 is 3.5 steps, rounded to the even 4, so 5. Both the reported number and the painted
    // ticks must agree.
    for (const auto& [position, lit] : cases)
    {
        EXPECT_EQ (ArcadeLookAndFeel::litTicks (position), lit) << position;
        EXPECT_EQ (countLit (position), lit) << position;
    }
}

TEST (ArcadeLookAndFeel, aSmallBoxStillDrawsTheTicks)
{
    ArcadeLookAndFeel lookAndFeel;
    juce::Slider slider;
    const auto image = paintInto (18, 18, juce::Colours::black, [&] (juce::Graphics& g) {
        lookAndFeel.drawRotarySlider (g, 0, 0, 18, 18, 1.0f, startAngle, endAngle, slider);
    });
    int lit = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            lit += image.getPixelAt (x, y).getRed() > 40;
    EXPECT_GT (lit, 0);
}

TEST (ArcadeLookAndFeel, setsTheSliderColours)
{
    ArcadeLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xFF20E6FF));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xFF243B55));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (0xFF050912));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0xFF20E6FF).withAlpha (0.45f));
}

namespace
{
juce::Image paintButton (juce::TextButton& button, bool highlighted, bool down)
{
    ArcadeLookAndFeel lookAndFeel;
    return paintInto (button.getWidth(), button.getHeight(), juce::Colours::black,
                      [&] (juce::Graphics& g) { lookAndFeel.drawButtonBackground (g, button, {}, highlighted, down); });
}
} // namespace

TEST (ArcadeLookAndFeel, theTokenSlotGlowsCyanEvenWhenOff)
{
    juce::TextButton slot ("INSERT TOKEN");
    slot.setComponentID ("tokenSlot");
    slot.setBounds (0, 0, 130, 42);
    const auto image = paintButton (slot, false, false);

    const auto cyan = juce::Colour (0xFF20E6FF);
    // Two cyan layers over black, 56 and then 46 of 255, come to about (12, 83, 92). Row 6 lies
    // inside the outline, which is sampled at row 1.
    const auto interior = juce::Colours::black.overlaidWith (cyan.withAlpha ((juce::uint8) 56))
                              .overlaidWith (cyan.withAlpha ((juce::uint8) 46));
    EXPECT_TRUE (pixelIs (image, 65, 6, interior, 2));
    const auto outline = image.getPixelAt (65, 1);
    EXPECT_GT (outline.getBlue(), outline.getRed() + 100);
}

TEST (ArcadeLookAndFeel, ordinaryButtonsGlowOnlyWhileOn)
{
    juce::TextButton button ("SAVE");
    button.setBounds (0, 0, 82, 43);
    const auto amber = juce::Colour (0xFFFFC928);

    const auto off = paintButton (button, false, false);
    EXPECT_TRUE (pixelIs (off, 41, 6, juce::Colours::black, 1));
    // The outline row: the brownish grey off, cyan while hovered.
    const auto offOutline = off.getPixelAt (41, 1);
    EXPECT_GT (offOutline.getRed(), offOutline.getBlue() + 15);
    const auto hovered = paintButton (button, true, false).getPixelAt (41, 1);
    EXPECT_GT (hovered.getBlue(), hovered.getRed() + 100);

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = paintButton (button, false, false);
    // Amber at 56 and then 140 of 255 over black comes to about (165, 130, 26).
    const auto interior = juce::Colours::black.overlaidWith (amber.withAlpha ((juce::uint8) 56))
                              .overlaidWith (amber.withAlpha ((juce::uint8) 140));
    EXPECT_TRUE (pixelIs (on, 41, 6, interior, 2));

    // Held down, the outline is twice as thick: the pixel 3 in from the edge is still outline.
    button.setToggleState (false, juce::dontSendNotification);
    const auto down = paintButton (button, false, true);
    EXPECT_GT (down.getPixelAt (41, 2).getRed(), off.getPixelAt (41, 2).getRed());
}

TEST_F (EditorSnapshot, theTokenSlotInTheCabinetIsCyanInside)
{
    const auto image = snapshot (*editor);
    // The slot's corner in the cabinet plus the same (65, 6) offset as in the test of the slot
    // alone. Only the channels are compared, because what lies beneath is not plain black here.
    const auto inside = image.getPixelAt (1207 + 65, 390 + 6);
    EXPECT_GT (inside.getBlue(), inside.getRed() + 25);
    EXPECT_GT (inside.getGreen(), inside.getRed() + 25);
}
