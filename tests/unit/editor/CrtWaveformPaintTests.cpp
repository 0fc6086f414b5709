// The screen painted offscreen, read by its pixels with a small colour tolerance: the empty and
// missing screens, trims, loop, fades, the zoom bar, the trace of a short sample, the power-on and
// the reverse mark; and the trace's columns as numbers.
#include "WaveformTestSupport.h"

#include "editor/waveform/WaveformTrace.h"

using namespace qv;
using namespace qv::test;

namespace
{
const juce::Colour cyan (0xFF20E6FF);
const juce::Colour amber (0xFFFFC928);
const juce::Colour orangeRed (0xFFFF4500);
const juce::Colour pink (0xFFFF4D9D);

// The area is half-open: getRight() and getBottom() lie one past the last pixel, so the screen {
// 7, 6, 696, 300 } is read from x 7 to 702 and y 6 to 305. An empty rectangle gives 0.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                ++count;
    return count;
}

/** The darkening outside the trims: black at alpha 0xA6 over what lies below. */
juce::Colour darkened (juce::Colour below)
{
    return below.overlaidWith (juce::Colour (0xA6000000));
}

struct WaveformPainting : WaveformFixture
{
    /** The screen painted as the editor's tick has it: shown the processor as it is now. */
    juce::Image paint()
    {
        waveform.show (processor.takeSnapshot());
        return snapshot (waveform);
    }
    const juce::Rectangle<int> screen { 7, 6, 696, 300 }; // the glass above the zoom buttons
};
} // namespace

TEST_F (WaveformPainting, theScreenAtTheDesignSize)
{
    EXPECT_EQ (waveform.getScreenArea(), juce::Rectangle<float> (7.0f, 6.0f, 696.0f, 355.0f));
    // The height of a full-scale peak, which the trace tests below measure from the middle of the
    // screen at 6 + 355 / 2 = 183.5.
    EXPECT_FLOAT_EQ (waveform.getScreenArea().getHeight() * 0.39f, 138.45f);
}

TEST_F (WaveformPainting, theEmptyScreenAsksForASampleInCyan)
{
    const auto image = paint();
    EXPECT_GT (countNear (image, screen, cyan, 40), 300);
    EXPECT_EQ (countNear (image, screen, orangeRed, 40), 0);
}

TEST_F (WaveformPainting, aMissingSampleShowsItsNameInTheErrorColour)
{
    processor.markSampleMissing ("/nowhere/KICK.wav", "KICK", 60);
    const auto image = paint();
    EXPECT_GT (countNear (image, screen, orangeRed, 40), 300);
    EXPECT_EQ (countNear (image, screen, cyan, 40), 0);
}

TEST_F (WaveformPainting, trimsDarkenWhatLiesOutsideAndMarkTheirEdges)
{
    ASSERT_TRUE (loadAudio (processor, folder, "silence.wav", constantAudio (frames, 0.0f), rate));
    const auto whole = paint();

    processor.setTrimRange (12000, 36000); // x 181 and 529
    const auto trimmed = paint();

    for (const int x : { 100, 600 })
        EXPECT_TRUE (pixelIs (trimmed, x, 101, darkened (whole.getPixelAt (x, 101)), 3)) << x;
    EXPECT_TRUE (pixelIs (trimmed, 300, 101, whole.getPixelAt (300, 101), 2));

    for (const int x : { 181, 529 })
    {
        EXPECT_TRUE (pixelIs (trimmed, x, 101, cyan, 3)) << "the line at " << x;
        EXPECT_TRUE (pixelIs (trimmed, x, 13, cyan, 3)) << "the knob at " << x;
    }
    EXPECT_FALSE (pixelIs (trimmed, 181, 300, amber, 60)) << "no loop";
}

TEST_F (WaveformPainting, theLoopIsMarkedInAmberWithKnobsAtTheBottom)
{
    ASSERT_TRUE (loadAudio (processor, folder, "silence.wav", constantAudio (frames, 0.0f), rate));
    processor.setLoopPoints (12000, 36000);
    const auto image = paint();

    for (const int x : { 181, 529 })
    {
        EXPECT_TRUE (pixelIs (image, x, 101, amber, 3)) << "the line at " << x;
        // Read three pixels beside the line, so that the line itself cannot pass for a knob; the
        // same offset near the top must then show no amber.
        EXPECT_TRUE (pixelIs (image, x + 3, 354, amber, 3)) << "the knob at " << x;
        EXPECT_FALSE (pixelIs (image, x + 3, 13, amber, 60)) << "no knob at the top at " << x;
    }
}

TEST_F (WaveformPainting, fadesRiseFromTheRegionsEdgesInTheirShapes)
{
    ASSERT_TRUE (loadAudio (processor, folder, "silence.wav", constantAudio (frames, 0.0f), rate));
    const auto before = paint();
    processor.setFadeIn (250.0f, 0);  // linear over 12,000 frames: from (7, 361) to (181, 6)
    processor.setFadeOut (250.0f, 1); // exponential from (703, 361) to (529, 6)
    const auto image = paint();

    // Halfway along each: gain 0.5 on the line, 0.25 on the square.
    EXPECT_TRUE (pixelIs (image, 94, 183, amber, 40));
    EXPECT_TRUE (pixelIs (image, 616, 272, amber, 40));
    EXPECT_FALSE (pixelIs (image, 616, 183, amber, 60));

    // The fade-in's diamond where the fade ends: an amber outline round a darkened middle.
    EXPECT_TRUE (pixelIs (image, 188, 18, amber, 60));
    EXPECT_LT (image.getPixelAt (181, 18).getBrightness(), before.getPixelAt (181, 18).getBrightness());
}

TEST_F (WaveformPainting, theZoomBarShowsWhereTheViewLies)
{
    ASSERT_TRUE (loadAudio (processor, folder, "silence.wav", constantAudio (frames, 0.0f), rate));
    const auto whole = paint();
    waveform.getZoomInButton().onClick(); // frames 12,000 to 36,000: the bar from 181 to 529
    const auto zoomed = paint();

    const auto bar = zoomed.getPixelAt (300, 358);
    const auto track = zoomed.getPixelAt (600, 358);
    const auto glass = whole.getPixelAt (600, 358);
    EXPECT_TRUE (pixelIs (whole, 300, 358, glass, 6)) << "no bar on the whole sample";
    EXPECT_GT (bar.getGreen(), 150);
    EXPECT_GT (bar.getBlue(), 170);
    EXPECT_GT (track.getGreen(), glass.getGreen() + 20);
    EXPECT_LT (track.getGreen(), bar.getGreen() - 60);
}

// A 100-frame sample zoomed in shows in a 256-frame view: the trace stops where the sample ends.
TEST_F (WaveformPainting, nothingIsDrawnPastTheEndOfAShortSample)
{
    ASSERT_TRUE (loadAudio (processor, folder, "short.wav", constantAudio (100, 0.5f), rate));
    waveform.getZoomInButton().onClick();
    const auto image = paint();
    ASSERT_EQ (waveform.followSample().getLength(), 256.0);

    // The trace rises from the middle (183.5) to 0.5 x 138.45 above it, up to x 7 + 100 / 256 x 696.
    EXPECT_TRUE (pixelIs (image, 150, 150, cyan, 3));
    EXPECT_TRUE (pixelIs (image, 270, 150, cyan, 3));
    // The sample ends at 7 + 271.9 = 278.9, left of these three. A positive constant draws nothing
    // below the middle, so y 250 in the same column serves as the empty glass to compare with.
    for (const int x : { 300, 400, 650 })
        EXPECT_TRUE (pixelIs (image, x, 150, image.getPixelAt (x, 250), 3)) << "past the end at " << x;
}

TEST_F (WaveformPainting, aFullScalePeakReachesItsHeightAboveTheMiddle)
{
    ASSERT_TRUE (loadAudio (processor, folder, "full.wav", constantAudio (frames, 1.0f), rate, 32));
    const auto image = paint();
    // 183.5 - 138.45 = 45.05
    EXPECT_TRUE (pixelIs (image, 300, 46, cyan, 3));
    EXPECT_FALSE (pixelIs (image, 300, 43, cyan, 80));
}

TEST_F (WaveformPainting, thePowerOnLineThenTheSweepThenTheWholeTrace)
{
    ASSERT_TRUE (loadAudio (processor, folder, "full.wav", constantAudio (frames, 1.0f), rate, 32));
    const auto on = paint();

    waveform.startPowerOn();
    const auto line = paint();
    EXPECT_GT (line.getPixelAt (355, 183).getBrightness(), 0.7f);
    EXPECT_LT (line.getPixelAt (355, 183).getSaturation(), 0.2f) << "a white line";
    EXPECT_FALSE (pixelIs (line, 300, 100, cyan, 80)) << "no trace yet";

    EXPECT_TRUE (waveform.advancePowerOn()); // 0.16: the line is over, no column yet, the glow on
    const auto start = paint();
    EXPECT_FALSE (pixelIs (start, 300, 100, cyan, 20));
    EXPECT_GT (start.getPixelAt (355, 230).getGreen(), on.getPixelAt (355, 230).getGreen() + 40);

    for (int i = 0; i < 3; ++i)
        waveform.advancePowerOn(); // 0.64: 57 % of the columns
    const auto sweep = paint();
    EXPECT_TRUE (pixelIs (sweep, 200, 100, on.getPixelAt (200, 100), 60));
    EXPECT_FALSE (pixelIs (sweep, 600, 100, on.getPixelAt (600, 100), 60));

    int ticks = 0;
    while (waveform.advancePowerOn())
        ++ticks;
    EXPECT_EQ (ticks, 2);
    EXPECT_EQ (waveform.getPowerOnProgress(), 1.0f);
    EXPECT_FALSE (waveform.advancePowerOn());
    EXPECT_TRUE (pixelIs (paint(), 600, 100, on.getPixelAt (600, 100), 2));
}

TEST_F (WaveformPainting, reversedTheScreenSaysSoInPink)
{
    ASSERT_TRUE (loadSeconds());
    const juce::Rectangle<int> corner (500, 8, 160, 18);
    EXPECT_EQ (countNear (paint(), corner, pink, 40), 0);
    setPlainValue (processor, ParamIds::reverseOn, 1.0f);
    EXPECT_GT (countNear (paint(), corner, pink, 40), 10);
}

TEST (WaveformTrace, columnsOfTheChannelMean)
{
    SampleData stereo;
    stereo.buffer = constantAudio (1000, 1.0f, 2);
    // Channels at +1 and -1 cancel to a mean of 0; a column built from the extremes of both
    // channels would run from -1 to 1 instead.
    juce::FloatVectorOperations::fill (stereo.buffer.getWritePointer (1), -1.0f, 1000);

    WaveformView view;
    view.setScreenWidth (696.0f);
    view.sync (1, 1000.0);

    const auto flat = trace::column (stereo, view, 10, 696);
    ASSERT_TRUE (flat.has_value());
    EXPECT_EQ (flat->lo, 0.0f);
    EXPECT_EQ (flat->hi, 0.0f);

    SampleData ramp;
    ramp.buffer.setSize (1, 1000);
    for (int i = 0; i < 1000; ++i)
        ramp.buffer.setSample (0, i, (float) i / 1000.0f - 0.5f);

    // Columns of 1000 / 696 frames each read their frames and the next one; all reach zero.
    const auto first = trace::column (ramp, view, 0, 696);
    EXPECT_FLOAT_EQ (first->lo, -0.5f);
    // The first column's frames are all below zero, so its hi of 0 comes from stretching the
    // column to the zero line. The lo of 0 in the last column comes about the same way.
    EXPECT_FLOAT_EQ (first->hi, 0.0f);
    const auto last = trace::column (ramp, view, 695, 696);
    EXPECT_FLOAT_EQ (last->lo, 0.0f);
    EXPECT_FLOAT_EQ (last->hi, 0.499f);
}

TEST (WaveformTrace, longViewsReadTheOverview)
{
    SampleData sample;
    sample.buffer.setSize (1, 500000);
    sample.buffer.clear();
    sample.overview.assign (2048, 0.0f);
    sample.overview[2 * 512] = -0.25f; // bucket 512 covers the middle of the sample
    sample.overview[2 * 512 + 1] = 0.75f;

    WaveformView view;
    view.setScreenWidth (696.0f);
    view.sync (1, 500000.0);

    const auto middle = trace::column (sample, view, 348, 696);
    EXPECT_FLOAT_EQ (middle->lo, -0.25f);
    EXPECT_FLOAT_EQ (middle->hi, 0.75f);

    // An empty overview draws a flat line.
    sample.overview.clear();
    const auto flat = trace::column (sample, view, 348, 696);
    EXPECT_EQ (flat->hi, 0.0f);
}

TEST (WaveformTrace, columnsStopAtTheSamplesEnd)
{
    SampleData sample;
    sample.buffer = constantAudio (100, 0.5f);
    WaveformView view;
    view.setScreenWidth (696.0f);
    view.sync (1, 100.0);
    view.zoomAround (0.5, 7.0f);

    EXPECT_TRUE (trace::column (sample, view, 271, 696).has_value());  // starts at frame 99.7
    EXPECT_FALSE (trace::column (sample, view, 272, 696).has_value()); // starts at frame 100.04
    EXPECT_FALSE (trace::column (sample, view, 695, 696).has_value());
}

TEST (WaveformTrace, revealedColumnsDuringThePowerOn)
{
    // Nothing is revealed up to 0.16; from there the columns grow evenly with the progress. (0.58
    // - 0.16) / 0.84 x 696 = 348, and 0.8 gives 530.3, cut to 530.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.16f, 0 }, { 0.58f, 348 }, { 0.8f, 530 }, { 1.0f, 696 } };
    for (const auto& [progress, columns] : cases)
        EXPECT_EQ (trace::revealedColumns (progress, 696), columns) << progress;
}
