// The screen's handles as tables: where each sits, which one a press picks, what a drag of each
// may do, and what a release hands to the processor.
#include "editor/waveform/WaveformHandles.h"

#include <gtest/gtest.h>

using namespace qv;

namespace
{
constexpr double rate = 48000.0;
// One second of sample, so 48 frames are 1 ms and the whole screen of 696 units shows 48000
// frames.
constexpr double frames = 48000.0;

// A view that has just been synced to a new sample shows all of it, so no zoom or scroll is needed
// here.
WaveformView wholeView (double length = frames)
{
    WaveformView view;
    view.setScreenWidth (696.0f);
    view.sync (1, length);
    return view;
}

// Leaves the loop fields at their defaults; tests that need a loop set them afterwards.
HandleValues values (double trimStart, double trimEnd, double fadeInMs = 0.0, double fadeOutMs = 0.0)
{
    HandleValues v;
    v.trimStart = trimStart;
    v.trimEnd = trimEnd;
    v.fadeInMs = fadeInMs;
    v.fadeOutMs = fadeOutMs;
    return v;
}

// The expected position, worked out apart from the view: the screen begins at x 7, so frame 12000
// lies at 7 + 174 = 181. It is not clamped, and frame 60000 gives 877, right of the screen.
float xOf (double frame)
{
    return 7.0f + (float) (frame / frames * 696.0);
}
} // namespace

TEST (WaveformHandles, whereEachHandleSits)
{
    // Fades are measured inwards from the trims: 100 ms is 4800 frames, and 250 ms back from 48000
    // is frame 36000. Reversed, they swap edges, so the fade-in counts back from the trim end to
    // 43200. The 16 units are a minimum distance: 10 ms is 480 frames, or 6.96 units, and is
    // pushed out to 16.
    const struct
    {
        HandleValues shown;
        bool reversed;
        float trimStart, trimEnd, fadeIn, fadeOut;
    } cases[] = {
        // A fade of 0 ms keeps its handle 16 units inside its edge.
        { values (0, frames), false, 7.0f, 703.0f, 23.0f, 687.0f },
        { values (0, frames, 100, 250), false, 7.0f, 703.0f, xOf (4800), xOf (36000) },
        { values (0, frames, 100, 250), true, 7.0f, 703.0f, xOf (43200), xOf (12000) },
        { values (12000, 36000, 0, 0), false, xOf (12000), xOf (36000), xOf (12000) + 16.0f, xOf (36000) - 16.0f },
        { values (12000, 36000, 0, 0), true, xOf (12000), xOf (36000), xOf (36000) - 16.0f, xOf (12000) + 16.0f },
        { values (12000, 36000, 10, 10), false, xOf (12000), xOf (36000), xOf (12000) + 16.0f, xOf (36000) - 16.0f },
        // A fade longer than the region still ends where its length says.
        { values (12000, 36000, 1000, 0), false, xOf (12000), xOf (36000), xOf (60000), xOf (36000) - 16.0f },
    };
    for (const auto& c : cases)
    {
        const auto at = handles::locate (wholeView(), c.shown, rate, c.reversed);
        EXPECT_FLOAT_EQ (at.trimStart, c.trimStart);
        EXPECT_FLOAT_EQ (at.trimEnd, c.trimEnd);
        EXPECT_FLOAT_EQ (at.fadeIn, c.fadeIn) << c.shown.fadeInMs << (c.reversed ? " reversed" : "");
        EXPECT_FLOAT_EQ (at.fadeOut, c.fadeOut) << c.shown.fadeOutMs << (c.reversed ? " reversed" : "");
    }
}

TEST (WaveformHandles, withoutASampleTheHandlesSitAtTheScreensEdges)
{
    WaveformView empty;
    empty.setScreenWidth (696.0f);
    empty.sync (0, 0.0);
    // The fades of 100 ms are there to be ignored: with no frames to measure against, neither
    // moves its handle.
    const auto at = handles::locate (empty, values (0, 0, 100, 100), rate, false);
    EXPECT_EQ (at.trimStart, 7.0f);
    EXPECT_EQ (at.trimEnd, 7.0f);
    EXPECT_EQ (at.fadeIn, 7.0f);
    EXPECT_EQ (at.fadeOut, 703.0f);

    // The trim start wins the tie at the left edge; the right edge picks the fade-out.
    EXPECT_EQ (handles::hitTest (at, 7.0f), DragMode::trimStart);
    // Trim start, trim end and fade-in all lie at 7, so all are 5 units away and only the order of
    // preference decides.
    EXPECT_EQ (handles::hitTest (at, 12.0f), DragMode::trimStart);
    EXPECT_EQ (handles::hitTest (at, 700.0f), DragMode::fadeOut);
    EXPECT_EQ (handles::hitTest (at, 400.0f), DragMode::none);
}

TEST (WaveformHandles, hitAreas)
{
    // Placed by hand, with neighbours closer together than their reach, so that presses between
    // them have two candidates.
    HandlePositions at;
    at.trimStart = 100.0f;
    at.trimEnd = 600.0f;
    at.loopValid = true;
    at.loopStart = 106.0f;
    at.loopEnd = 400.0f;
    at.fadeIn = 406.0f;
    at.fadeOut = 580.0f;

    // A handle is picked from less than 10 units away, and the nearest wins: 90.5 is 9.5 from the
    // trim start and hits, while 90 is exactly 10 away and misses. Ties fall at the midpoints,
    // such as 103 between 100 and 106. At 588 the fade-out is 8 away and the trim end 12.
    const struct
    {
        float x;
        DragMode expected;
    } cases[] = {
        { 100.0f, DragMode::trimStart }, { 90.5f, DragMode::trimStart },  { 90.0f, DragMode::none },
        { 102.0f, DragMode::trimStart }, { 103.0f, DragMode::trimStart }, // equal distance: the trim wins
        { 104.0f, DragMode::loopStart }, { 115.9f, DragMode::loopStart }, { 116.0f, DragMode::none },
        { 403.0f, DragMode::loopEnd }, // equal distance: the loop wins
        { 404.0f, DragMode::fadeIn },    { 415.0f, DragMode::fadeIn },    { 588.0f, DragMode::fadeOut },
        { 591.0f, DragMode::trimEnd },   { 609.9f, DragMode::trimEnd },   { 610.0f, DragMode::none },
        { 300.0f, DragMode::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (handles::hitTest (at, c.x), c.expected) << c.x;

    // Without a loop its handles are not there to pick.
    at.loopValid = false;
    // The press lies right on the hidden loop start, yet goes to the trim start 6 units away,
    // which is still within reach.
    EXPECT_EQ (handles::hitTest (at, 106.0f), DragMode::trimStart);
    EXPECT_EQ (handles::hitTest (at, 400.0f), DragMode::fadeIn);
}

TEST (WaveformHandles, dragLimits)
{
    // Every row drags from these same values, so each expected row differs from them only in what
    // its mode may change.
    auto start = values (10000, 30000, 50, 60);
    start.loopValid = true;
    start.loopStart = 15000;
    start.loopEnd = 25000;

    // A trim may pass the loop without moving it: with the trim end at 10032 the loop stays at
    // 15000 to 25000. A loop edge is held inside the trims and 256 frames from its partner, so
    // 28000 becomes 25000 - 256 = 24744. A fade is the distance from its edge: 30000 - 18000 =
    // 12000 frames, or 250 ms. Dragged beyond that edge it is 0, not negative.
    const struct
    {
        DragMode mode;
        double frame;
        bool reversed;
        double trimStart, trimEnd, loopStart, loopEnd, fadeInMs, fadeOutMs;
    } cases[] = {
        { DragMode::trimStart, 5000, false, 5000, 30000, 15000, 25000, 50, 60 },
        { DragMode::trimStart, 40000, false, 29968, 30000, 15000, 25000, 50, 60 }, // 32 frames before the end
        { DragMode::trimEnd, 45000, false, 10000, 45000, 15000, 25000, 50, 60 },
        { DragMode::trimEnd, 100, false, 10000, 10032, 15000, 25000, 50, 60 }, // 32 frames after the start
        { DragMode::loopStart, 12000, false, 10000, 30000, 12000, 25000, 50, 60 },
        { DragMode::loopStart, 2000, false, 10000, 30000, 10000, 25000, 50, 60 },  // sticks to the trim start
        { DragMode::loopStart, 28000, false, 10000, 30000, 24744, 25000, 50, 60 }, // 256 frames before the end
        { DragMode::loopEnd, 29000, false, 10000, 30000, 15000, 29000, 50, 60 },
        { DragMode::loopEnd, 47000, false, 10000, 30000, 15000, 30000, 50, 60 }, // sticks to the trim end
        { DragMode::loopEnd, 15100, false, 10000, 30000, 15000, 15256, 50, 60 }, // at least 256 frames
        { DragMode::fadeIn, 14800, false, 10000, 30000, 15000, 25000, 100, 60 }, // 4800 frames at 48 kHz
        { DragMode::fadeIn, 25200, true, 10000, 30000, 15000, 25000, 100, 60 },  // reversed: from the trim end
        { DragMode::fadeIn, 5000, false, 10000, 30000, 15000, 25000, 0, 60 },
        { DragMode::fadeOut, 18000, false, 10000, 30000, 15000, 25000, 50, 250 },
        { DragMode::fadeOut, 22000, true, 10000, 30000, 15000, 25000, 50, 250 },
        { DragMode::none, 22000, false, 10000, 30000, 15000, 25000, 50, 60 },
    };
    for (const auto& c : cases)
    {
        // The last argument says that a sample is loaded; the next test passes false to see fades
        // refused.
        const auto v = handles::drag (c.mode, start, c.frame, rate, c.reversed, true);
        const auto label = ::testing::Message() << "mode " << (int) c.mode << " to " << c.frame;
        EXPECT_DOUBLE_EQ (v.trimStart, c.trimStart) << label;
        EXPECT_DOUBLE_EQ (v.trimEnd, c.trimEnd) << label;
        EXPECT_DOUBLE_EQ (v.loopStart, c.loopStart) << label;
        EXPECT_DOUBLE_EQ (v.loopEnd, c.loopEnd) << label;
        // Fades come from dividing frames by the rate, so they get a small tolerance, unlike the
        // frame values above.
        EXPECT_NEAR (v.fadeInMs, c.fadeInMs, 1.0e-9) << label;
        EXPECT_NEAR (v.fadeOutMs, c.fadeOutMs, 1.0e-9) << label;
    }
}

TEST (WaveformHandles, fadesStopAtTwentySecondsAndNeedASample)
{
    // Ten million frames are about 208 s at 48 kHz, so both drags ask for far more than the limit:
    // 9000000 frames alone would be 187.5 s.
    const auto start = values (0, 10000000);
    EXPECT_EQ (handles::drag (DragMode::fadeIn, start, 9000000, rate, false, true).fadeInMs, 20000.0);
    EXPECT_EQ (handles::drag (DragMode::fadeOut, start, 0, rate, false, true).fadeOutMs, 20000.0);
    // The same drag as the first, but without a sample: the fade keeps its starting value of 0.
    EXPECT_EQ (handles::drag (DragMode::fadeIn, start, 9000000, rate, false, false).fadeInMs, 0.0);
}

TEST (WaveformHandles, aReleaseNearTheSamplesEdgesLeavesItUntrimmed)
{
    // -1 stands for a side left untrimmed. Up to and including one frame from the edge counts as
    // untrimmed, so 1.0 gives -1 while 1.5 is kept as it is. An end beyond the sample, at 48010,
    // is also unset.
    const struct
    {
        double trimStart, trimEnd, start, end;
    } cases[] = {
        { 0.5, frames, -1, -1 },        { 1.0, frames - 1, -1, -1 }, { 1.5, frames - 1.5, 1.5, frames - 1.5 },
        { 12000, 36000, 12000, 36000 }, { 0, frames + 10, -1, -1 },
    };
    for (const auto& c : cases)
    {
        const auto trims = handles::trimsForRelease (values (c.trimStart, c.trimEnd), frames);
        EXPECT_EQ (trims.start, c.start) << c.trimStart;
        EXPECT_EQ (trims.end, c.end) << c.trimEnd;
    }

    // Without a sample both sides are unset.
    const auto none = handles::trimsForRelease (values (0, 0), 0.0);
    EXPECT_EQ (none.start, -1.0);
    EXPECT_EQ (none.end, -1.0);
}

TEST (WaveformHandles, theScreenShowsADragsCopiesOnlyForWhatItMoves)
{
    // The snapshot has no sample and both trims unset, so -1 has to be turned into a real position
    // before it is shown.
    ProcessorSnapshot processor;
    processor.edits.trimStart = -1.0;
    processor.edits.trimEnd = -1.0;
    processor.edits.fadeInMs = 10.0f;
    processor.edits.fadeOutMs = 20.0f;
    processor.loop = { true, 1000.0, 5000.0 };

    // Each number differs from the processor's own, so every check below tells which side a value
    // came from.
    auto drag = values (100, 200, 30, 40);
    drag.loopStart = 300;
    drag.loopEnd = 900;

    const auto idle = handles::shown (processor, DragMode::none, drag);
    EXPECT_EQ (idle.trimStart, 0.0);
    EXPECT_EQ (idle.trimEnd, 0.0); // no sample: the end of nothing
    EXPECT_EQ (idle.fadeInMs, 10.0);
    EXPECT_EQ (idle.loopStart, 1000.0);

    // Dragging one trim shows both trims from the drag, while loop and fades still follow the
    // processor.
    const auto trimming = handles::shown (processor, DragMode::trimEnd, drag);
    EXPECT_EQ (trimming.trimStart, 100.0);
    EXPECT_EQ (trimming.trimEnd, 200.0);
    EXPECT_EQ (trimming.loopStart, 1000.0);
    EXPECT_EQ (trimming.fadeInMs, 10.0);

    // The loop edges switch as a pair too, although only the start is being dragged.
    const auto looping = handles::shown (processor, DragMode::loopStart, drag);
    EXPECT_EQ (looping.loopStart, 300.0);
    EXPECT_EQ (looping.loopEnd, 900.0);
    EXPECT_EQ (looping.fadeOutMs, 20.0);

    // The fade-in comes from the drag as well, though the fade-out is the one held.
    const auto fading = handles::shown (processor, DragMode::fadeOut, drag);
    EXPECT_EQ (fading.fadeInMs, 30.0);
    EXPECT_EQ (fading.fadeOutMs, 40.0);
    EXPECT_EQ (fading.loopStart, 1000.0);
}
