// The screen's view maths as tables: frames and positions at several zooms and pans, the zoom's
// limits, the view of a sample shorter than the shortest view, and the zoom bar.
#include "editor/waveform/WaveformView.h"

#include <gtest/gtest.h>

using namespace qv;

namespace
{
constexpr float width = 696.0f; // the screen at the cabinet's design size

WaveformView viewOf (double frames, uint64_t generation = 1)
{
    WaveformView view;
    view.setScreenWidth (width);
    view.sync (generation, frames);
    return view;
}

/** The view of a 10,000-frame sample zoomed to show frames start to start + length. */
WaveformView zoomedTo (double start, double length)
{
    auto view = viewOf (10000.0);
    while (view.getLength() > length)
        view.zoomAround (0.5, 7.0f);
    view.scrollTo (start);
    EXPECT_EQ (view.getLength(), length);
    EXPECT_EQ (view.getStart(), start);
    return view;
}
} // namespace

TEST (WaveformView, framesAndPositionsAtSeveralZoomsAndPans)
{
    const struct
    {
        double start, length, frame;
        float x;
    } cases[] = {
        { 0, 10000, 0, 7.0f },         { 0, 10000, 5000, 355.0f },   { 0, 10000, 10000, 703.0f },
        { 0, 10000, 2500, 181.0f },    { 0, 5000, 2500, 355.0f },    { 2500, 5000, 2500, 7.0f },
        { 2500, 5000, 5000, 355.0f },  { 2500, 5000, 7500, 703.0f }, { 2500, 5000, 0, -341.0f },
        { 5000, 5000, 10000, 703.0f }, { 8750, 1250, 9375, 355.0f }, { 0, 625, 625, 703.0f },
    };
    for (const auto& c : cases)
    {
        const auto view = zoomedTo (c.start, c.length);
        EXPECT_FLOAT_EQ (view.sampleToX (c.frame), c.x) << c.start << " + " << c.length << " at " << c.frame;
        if (c.x >= 7.0f && c.x <= 703.0f)
        {
            EXPECT_NEAR (view.xToSample (c.x), c.frame, 1.0e-6) << c.start << " + " << c.length << " at " << c.x;
        }
    }
}

TEST (WaveformView, positionsOffTheScreenGiveFramesWithinTheSample)
{
    const auto view = zoomedTo (2500, 5000);
    EXPECT_EQ (view.xToSample (-700.0f), 0.0);
    EXPECT_DOUBLE_EQ (view.xToSample (0.0f), 2500.0 - 7.0 / 696.0 * 5000.0);
    EXPECT_EQ (view.xToSample (2000.0f), 10000.0);
}

TEST (WaveformView, withoutASampleEverythingSitsAtTheLeftEdge)
{
    const auto view = viewOf (0.0);
    EXPECT_FALSE (view.hasSample());
    EXPECT_EQ (view.sampleToX (1234.0), 7.0f);
    EXPECT_EQ (view.xToSample (400.0f), 0.0);
    EXPECT_FALSE (view.canPan());
    EXPECT_FALSE (view.getZoomBar().visible);
}

TEST (WaveformView, zoomingKeepsTheFrameUnderTheMouse)
{
    const struct
    {
        double factor;
        float x;
        double start, length;
    } cases[] = {
        { 0.5, 355.0f, 2500.0, 5000.0 }, // "+": centred on the screen's middle
        { 0.5, 181.0f, 1250.0, 5000.0 }, // a quarter across: frame 2500 stays there
        { 0.5, 7.0f, 0.0, 5000.0 },       { 0.5, 703.0f, 5000.0, 5000.0 },
        { 0.72, 355.0f, 1400.0, 7200.0 }, // one wheel step of 0.25
        { 2.0, 355.0f, 0.0, 10000.0 },    // "-" stops at the whole sample
        { 0.01, 355.0f, 4872.0, 256.0 },  // and zooming in at 256 frames
    };
    for (const auto& c : cases)
    {
        auto view = viewOf (10000.0);
        view.zoomAround (c.factor, c.x);
        EXPECT_NEAR (view.getStart(), c.start, 1.0e-6) << c.factor << " at " << c.x;
        EXPECT_NEAR (view.getLength(), c.length, 1.0e-6) << c.factor << " at " << c.x;
    }
}

TEST (WaveformView, repeatedZoomsStopAtTheirLimits)
{
    auto view = viewOf (10000.0);
    for (int i = 0; i < 12; ++i)
        view.zoomAround (0.5, 355.0f);
    EXPECT_EQ (view.getLength(), 256.0);

    for (int i = 0; i < 12; ++i)
        view.zoomAround (2.0, 355.0f);
    EXPECT_EQ (view.getLength(), 10000.0);
    EXPECT_EQ (view.getStart(), 0.0);
}

TEST (WaveformView, panningStaysWithinTheSample)
{
    auto view = zoomedTo (2500, 5000);
    EXPECT_TRUE (view.canPan());

    const std::pair<double, double> cases[] = { { 3000, 3000 }, { -100, 0 }, { 9000, 5000 }, { 5000, 5000 } };
    for (const auto& [requested, expected] : cases)
    {
        view.scrollTo (requested);
        EXPECT_EQ (view.getStart(), expected) << requested;
    }
}

TEST (WaveformView, theWholeSampleNeverPans)
{
    auto view = viewOf (10000.0);
    EXPECT_FALSE (view.canPan());
    view.scrollTo (500.0);
    EXPECT_EQ (view.getStart(), 0.0);
}

TEST (WaveformView, theZoomedViewStaysWithItsSampleAndResetsForTheNext)
{
    auto view = zoomedTo (2500, 5000);

    view.sync (1, 10000.0);
    EXPECT_EQ (view.getStart(), 2500.0);
    EXPECT_EQ (view.getLength(), 5000.0);

    // The next sample, even of the same length, shows whole.
    view.sync (2, 10000.0);
    EXPECT_EQ (view.getStart(), 0.0);
    EXPECT_EQ (view.getLength(), 10000.0);

    view.zoomAround (0.5, 355.0f);
    view.sync (3, 0.0);
    EXPECT_EQ (view.getLength(), 0.0);
    EXPECT_EQ (view.sampleToX (100.0), 7.0f);
}

// A sample shorter than the shortest view: the zoomed view is 256 frames from frame 0 and stays so,
// and the sample ends inside the screen.
TEST (WaveformView, aSampleShorterThanTheShortestView)
{
    const struct
    {
        float x;
    } presses[] = { { 355.0f }, { 703.0f }, { 7.0f }, { 600.0f } };

    for (const auto& press : presses)
    {
        auto view = viewOf (100.0);
        view.zoomAround (0.5, press.x);
        view.sync (1, 100.0);
        EXPECT_EQ (view.getLength(), 256.0) << press.x;
        EXPECT_EQ (view.getStart(), 0.0) << press.x;

        view.zoomAround (0.5, press.x);
        view.sync (1, 100.0);
        EXPECT_EQ (view.getLength(), 256.0) << press.x;
        EXPECT_EQ (view.getStart(), 0.0) << press.x;

        view.scrollTo (50.0);
        EXPECT_EQ (view.getStart(), 0.0) << press.x;
        EXPECT_FLOAT_EQ (view.sampleToX (100.0), 7.0f + 100.0f / 256.0f * 696.0f) << press.x;
        EXPECT_FALSE (view.getZoomBar().visible) << press.x;
    }

    // Zooming out returns to the whole sample.
    auto view = viewOf (100.0);
    view.zoomAround (0.5, 355.0f);
    view.zoomAround (2.0, 355.0f);
    EXPECT_EQ (view.getLength(), 100.0);
    EXPECT_EQ (view.getStart(), 0.0);
}

TEST (WaveformView, theZoomBarShowsTheVisiblePart)
{
    const struct
    {
        double start, length;
        bool visible;
        float x, barWidth;
    } cases[] = {
        { 0, 10000, false, 0.0f, 0.0f },      { 2500, 5000, true, 181.0f, 348.0f }, { 0, 5000, true, 7.0f, 348.0f },
        { 5000, 5000, true, 355.0f, 348.0f }, { 0, 625, true, 7.0f, 43.5f },        { 9375, 625, true, 659.5f, 43.5f },
    };
    for (const auto& c : cases)
    {
        const auto bar = zoomedTo (c.start, c.length).getZoomBar();
        EXPECT_EQ (bar.visible, c.visible) << c.start << " + " << c.length;
        EXPECT_FLOAT_EQ (bar.x, c.x) << c.start << " + " << c.length;
        EXPECT_FLOAT_EQ (bar.width, c.barWidth) << c.start << " + " << c.length;
    }

    // At least 99.9 % visible hides the bar; the bar is never narrower than 8 units.
    auto nearlyWhole = viewOf (1000000.0);
    nearlyWhole.zoomAround (0.9995, 355.0f);
    EXPECT_FALSE (nearlyWhole.getZoomBar().visible);
    nearlyWhole.zoomAround (0.998, 355.0f);
    EXPECT_TRUE (nearlyWhole.getZoomBar().visible);
    for (int i = 0; i < 20; ++i)
        nearlyWhole.zoomAround (0.5, 355.0f);
    EXPECT_EQ (nearlyWhole.getZoomBar().width, 8.0f);
}
