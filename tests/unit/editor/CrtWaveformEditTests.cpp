// Editing on the screen with mouse events: each handle's drag reaching the processor on release
// only, the limits, a drag whose sample was replaced under it, panning, the wheel and the zoom
// buttons.
#include "WaveformTestSupport.h"

using namespace qv;
using namespace qv::test;

namespace
{
// Each test starts with a loaded sample of 48,000 frames. The glass runs from x 7 to 703, so a
// frame lies at 7 + frame x 696 / 48,000: 12,000 is at 181 and 36,000 at 529.
struct WaveformEditing : WaveformFixture
{
    void SetUp() override
    {
        // If the load fails, googletest doesn't run the test's body, so the tests can rely on a
        // sample being there.
        ASSERT_TRUE (loadSeconds());
        // As the editor's tick hands it the processor, so that mouse moves find the sample's handles.
        waveform.show (processor.takeSnapshot());
        // Hooked up after the load, so the count starts at zero whatever the load set off.
        waveform.onChange = [this] { ++changes; };
    }

    // Counts what the editor would hear. Tests with several cases set it back to zero for each.
    int changes = 0;
};

// The edits as the processor holds them, in frames apart from the fades. A trim of -1 is unset,
// meaning the sample's own edge.
struct Committed
{
    double trimStart, trimEnd;
    bool loopValid;
    double loopStart, loopEnd;
    float fadeInMs, fadeOutMs;
};

// Reads the processor and never the screen, so during a drag it shows what has really been stored.
// The loop comes from its own getter, the other values from the snapshot.
Committed committed (QuorvelProcessor& processor)
{
    const auto loop = processor.getLoopRegion();
    const auto edits = processor.takeSnapshot().edits;
    return { edits.trimStart, edits.trimEnd, loop.valid, loop.start, loop.end, edits.fadeInMs, edits.fadeOutMs };
}

// Compares every field, so a drag that also disturbed a neighbouring edit would fail too.
void expectCommitted (QuorvelProcessor& processor, const Committed& expected, const juce::String& label)
{
    const auto now = committed (processor);
    EXPECT_DOUBLE_EQ (now.trimStart, expected.trimStart) << label;
    EXPECT_DOUBLE_EQ (now.trimEnd, expected.trimEnd) << label;
    EXPECT_EQ (now.loopValid, expected.loopValid) << label;
    EXPECT_DOUBLE_EQ (now.loopStart, expected.loopStart) << label;
    EXPECT_DOUBLE_EQ (now.loopEnd, expected.loopEnd) << label;
    EXPECT_FLOAT_EQ (now.fadeInMs, expected.fadeInMs) << label;
    EXPECT_FLOAT_EQ (now.fadeOutMs, expected.fadeOutMs) << label;
}
} // namespace

TEST_F (WaveformEditing, eachHandlesDragReachesTheProcessorOnReleaseOnly)
{
    // What a freshly loaded sample holds: no trims, no loop, no fades.
    const Committed untouched { -1, -1, false, 0, 0, 0, 0 };
    // Matches the loop that the two loop cases set before their drag.
    const Committed looped { -1, -1, true, 12000, 36000, 0, 0 };

    // The handle of a fade of zero length sits 16 pixels inside the trim edge, at 23 or 687, which
    // keeps it apart from the trim handles at 7 and 703. The fade drags cover 6000 frames, 125 ms
    // at 48 kHz.
    const struct
    {
        const char* name;
        bool withLoop;
        float from, to;
        DragMode mode;
        Committed after;
    } cases[] = {
        { "trim start", false, 7, xOf (12000), DragMode::trimStart, { 12000, -1, false, 0, 0, 0, 0 } },
        { "trim end", false, 703, xOf (36000), DragMode::trimEnd, { -1, 36000, false, 0, 0, 0, 0 } },
        { "loop start", true, xOf (12000), xOf (18000), DragMode::loopStart, { -1, -1, true, 18000, 36000, 0, 0 } },
        { "loop end", true, xOf (36000), xOf (42000), DragMode::loopEnd, { -1, -1, true, 12000, 42000, 0, 0 } },
        { "fade in", false, 23, xOf (6000), DragMode::fadeIn, { -1, -1, false, 0, 0, 125, 0 } },
        { "fade out", false, 687, xOf (42000), DragMode::fadeOut, { -1, -1, false, 0, 0, 0, 125 } },
    };

    for (const auto& c : cases)
    {
        // A new sample for each case clears the edits of the one before, so every case starts from
        // the untouched state.
        ASSERT_TRUE (loadSeconds (juce::String (c.name) + ".wav"));
        if (c.withLoop)
            processor.setLoopPoints (12000, 36000);
        changes = 0;
        const auto before = c.withLoop ? looped : untouched;

        press (c.from);
        EXPECT_EQ (waveform.getDragMode(), c.mode) << c.name;
        move ((c.from + c.to) / 2.0f);
        move (c.to);

        // The screen shows the drag's copy; the processor still has the old value.
        const auto shown = waveform.getHandlePositions();
        // Indexed by the drag mode's number, so the order must follow the DragMode enum; the
        // leading 0 stands in for none.
        const float shownX[] = {
            0, shown.trimStart, shown.trimEnd, shown.loopStart, shown.loopEnd, shown.fadeIn, shown.fadeOut
        };
        EXPECT_NEAR (shownX[(int) c.mode], c.to, 0.01f) << c.name;
        expectCommitted (processor, before, c.name + juce::String (" while dragging"));
        EXPECT_EQ (changes, 0) << c.name;

        // The release is the one step that commits: the mode goes back to none, the processor
        // takes the value and the editor hears of it once.
        release (c.to);
        EXPECT_EQ (waveform.getDragMode(), DragMode::none) << c.name;
        expectCommitted (processor, c.after, c.name + juce::String (" released"));
        EXPECT_EQ (changes, 1) << c.name;
    }
}

TEST_F (WaveformEditing, theReleasedFadeKeepsItsCurve)
{
    // With a length of zero the handle stays at 23, but the curve is already stored. The drag
    // knows only a new length, so the release has to pass the stored curve along with it.
    processor.setFadeIn (0.0f, 2);
    dragFromTo (23, xOf (6000));
    EXPECT_FLOAT_EQ (processor.takeSnapshot().edits.fadeInMs, 125.0f);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInCurve, 2);
}

TEST_F (WaveformEditing, reversedTheFadeInHandleSitsAtTheTrimEnd)
{
    // Played backwards, the sound begins at the trim end, so the fade-in is drawn and dragged
    // there and the two handles change places.
    setPlainValue (processor, ParamIds::reverseOn, 1.0f);
    EXPECT_FLOAT_EQ (waveform.getHandlePositions().fadeIn, 687.0f);
    EXPECT_FLOAT_EQ (waveform.getHandlePositions().fadeOut, 23.0f);

    // The length is now measured back from the end: 48,000 - 42,000 = 6000 frames, again 125 ms.
    dragFromTo (687, xOf (42000));
    EXPECT_FLOAT_EQ (processor.takeSnapshot().edits.fadeInMs, 125.0f);
    EXPECT_FLOAT_EQ (processor.takeSnapshot().edits.fadeOutMs, 0.0f);
}

TEST_F (WaveformEditing, aClickOnAHandleWithoutMovingCommitsTheSameValue)
{
    processor.setFadeIn (50.0f, 1); // its handle at 7 + 2400 frames = 41.8
    const auto* playbackBefore = processor.getPlaybackSample().get();

    // The press is 0.2 pixels off the handle. Pixel 42 itself would be frame 2413.8, or 50.3 ms,
    // so the 50 ms expected below show that a click doesn't move the value to the mouse.
    press (42);
    EXPECT_EQ (waveform.getDragMode(), DragMode::fadeIn);
    release (42);

    EXPECT_EQ (changes, 1);
    EXPECT_FLOAT_EQ (processor.takeSnapshot().edits.fadeInMs, 50.0f);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInCurve, 1);
    EXPECT_NE (processor.getPlaybackSample().get(), playbackBefore) << "the release rebuilt the playback sample";
}

TEST_F (WaveformEditing, dragsStopAtTheirLimits)
{
    // The trim start stops 32 frames before the end; a loop never gets shorter than 256 frames.
    press (7);
    // x 720 is past the glass, which ends at 703. The handle stops at frame 47,968, and the
    // release stores that same limit.
    move (720);
    EXPECT_FLOAT_EQ (waveform.getHandlePositions().trimStart, xOf (frames - 32));
    release (720);
    EXPECT_DOUBLE_EQ (committed (processor).trimStart, frames - 32);

    // Opens the trims again, because the loop used next would lie outside the 32 frames that are
    // left.
    processor.setTrimRange (-1, -1);
    processor.setLoopPoints (12000, 36000);
    // The mouse asks for a loop of 10 frames. The end being dragged gives way and stops at 12,000
    // + 256, while the start stays where it was.
    dragFromTo (xOf (36000), xOf (12010));
    const auto loop = processor.getLoopRegion();
    EXPECT_DOUBLE_EQ (loop.start, 12000);
    EXPECT_DOUBLE_EQ (loop.end, 12256);

    // Left of the trim start, the loop start sticks to it.
    processor.setTrimRange (6000, -1);
    processor.setLoopPoints (12000, 36000);
    // x 10 is about frame 207, far left of the trim start at 6000.
    dragFromTo (xOf (12000), 10);
    EXPECT_DOUBLE_EQ (processor.getLoopRegion().start, 6000);
}

TEST_F (WaveformEditing, aTrimReleasedAtTheSamplesEdgeIsUnset)
{
    // Both trims lie inside the sample, so each drag has a set value to clear.
    processor.setTrimRange (12000, 36000);
    // x 800 is held at the last frame, and the release stores -1 for it and not 48,000. The same
    // goes for the start, where x 0 gives -1 and not 0.
    dragFromTo (xOf (36000), 800);
    EXPECT_DOUBLE_EQ (committed (processor).trimEnd, -1.0);
    dragFromTo (xOf (12000), 0);
    EXPECT_DOUBLE_EQ (committed (processor).trimStart, -1.0);
}

TEST_F (WaveformEditing, aLoopDragStoresWholeFrames)
{
    processor.setLoopPoints (12000, 36000);
    // 15 pixels x 48,000 / 696 = 1034.48. The fraction is below a half, so rounding and cutting
    // off both give 1034.
    dragFromTo (xOf (12000), 22); // frame 1034.48...
    EXPECT_DOUBLE_EQ (processor.getLoopRegion().start, 1034);
}

// A drag's frames belong to the sample it began on: when another sample arrives before the
// release, the release leaves the new sample's edits alone.
TEST_F (WaveformEditing, aDragCommitsOnlyToTheSampleItBeganOn)
{
    // One trim and one fade, as the two are different kinds of edit and both must be held back.
    const struct
    {
        const char* name;
        float from;
    } cases[] = { { "trim", 7.0f }, { "fade", 23.0f } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (loadSeconds (juce::String ("a-") + c.name + ".wav"));
        changes = 0;
        press (c.from);
        move (xOf (12000));

        // The new sample is half as long, but frame 12,000 still lies inside it. A late commit
        // would therefore be a valid edit and show up below; it wouldn't be hidden by a limit.
        ASSERT_TRUE (loadSeconds (juce::String ("b-") + c.name + ".wav", frames / 2));
        release (xOf (12000));

        expectCommitted (processor, { -1, -1, false, 0, 0, 0, 0 }, c.name);
        EXPECT_EQ (processor.takeSnapshot().sampleName, juce::String ("b-") + c.name);
        EXPECT_EQ (changes, 1) << "the editor still hears of the release";
    }
}

TEST_F (WaveformEditing, withoutASampleAPressPicksAnEdgeHandleAndCommitsNothingHarmful)
{
    // The fixture's processor already has a sample, so this test makes its own pair. The size
    // gives the glass its usual place from x 7 to 703.
    QuorvelProcessor empty;
    CrtWaveform screen { empty };
    screen.setSize (710, 367);
    int emptyChanges = 0;
    screen.onChange = [&] { ++emptyChanges; };

    // One press near each end of the glass, followed by a long drag, so that a trim or fade taken
    // from the mouse would be far from its unset value.
    for (const float x : { 7.0f, 700.0f })
    {
        screen.mouseDown (mouseEventOn (screen, { x, 20.0f }, 1));
        EXPECT_EQ (screen.getDragMode(), x < 100.0f ? DragMode::trimStart : DragMode::fadeOut);
        screen.mouseDrag (mouseEventOn (screen, { 300.0f, 20.0f }, 1));
        screen.mouseUp (mouseEventOn (screen, { 300.0f, 20.0f }, 1));
    }
    // One call for each of the two releases, although nothing was stored.
    EXPECT_EQ (emptyChanges, 2);
    EXPECT_EQ (empty.takeSnapshot().edits.trimStart, -1.0);
    EXPECT_EQ (empty.takeSnapshot().edits.trimEnd, -1.0);
    EXPECT_EQ (empty.takeSnapshot().edits.fadeOutMs, 0.0f);
}

TEST_F (WaveformEditing, draggingAZoomedViewAwayFromTheHandlesPans)
{
    // On the whole sample an empty spot does nothing.
    dragFromTo (400, 500);
    EXPECT_EQ (waveform.followSample().getStart(), 0.0);
    EXPECT_EQ (changes, 0);

    // Calling onClick directly runs the handler at once, without the message loop. The view halves
    // around its centre: 24,000 frames from 12,000.
    waveform.getZoomInButton().onClick();
    EXPECT_EQ (waveform.followSample().getStart(), 12000.0);
    EXPECT_EQ (waveform.followSample().getLength(), 24000.0);

    // Dragging right shows earlier frames; nothing is committed.
    press (400);
    EXPECT_EQ (waveform.getDragMode(), DragMode::none);
    move (500);
    // 100 pixels of a view of 24,000 frames are about 3448 frames, so the view now starts near
    // 8552.
    EXPECT_DOUBLE_EQ (waveform.followSample().getStart(), 12000.0 - 100.0 * 24000.0 / 696.0);
    // Far past either side the view stops at the sample's edge: at 0 here, and then at 48,000 -
    // 24,000 = 24,000.
    move (2000);
    EXPECT_EQ (waveform.followSample().getStart(), 0.0);
    move (-2000);
    EXPECT_EQ (waveform.followSample().getStart(), 24000.0);
    release (-2000);

    EXPECT_EQ (changes, 0);
    expectCommitted (processor, { -1, -1, false, 0, 0, 0, 0 }, "after panning");
}

TEST_F (WaveformEditing, theWheelZoomsAroundTheMouseAndPansSideways)
{
    // x 355 is the middle of the glass, so the 13,440 frames cut away go half from each side,
    // which puts the start at 6720. The length shrinks to 0.72 of what it was.
    wheel (355, 0.0f, 0.25f);
    EXPECT_DOUBLE_EQ (waveform.followSample().getLength(), 34560.0);
    EXPECT_DOUBLE_EQ (waveform.followSample().getStart(), 6720.0);

    // The sideways part is the larger one, so the wheel pans and the 0.1 upwards doesn't zoom. The
    // start moves by 4320 frames to 11,040.
    wheel (355, 0.25f, 0.1f); // sideways: half of a quarter of the view
    EXPECT_DOUBLE_EQ (waveform.followSample().getStart(), 6720.0 + 0.125 * 34560.0);
    // Half a view would be 17,280 frames more, so the start stops where the view meets the
    // sample's end, at 13,440.
    wheel (355, 1.0f, 0.0f);
    EXPECT_DOUBLE_EQ (waveform.followSample().getStart(), 48000.0 - 34560.0);

    // The opposite turn undoes the first zoom: 34,560 / 0.72 = 48,000.
    wheel (355, 0.0f, -0.25f);
    EXPECT_DOUBLE_EQ (waveform.followSample().getLength(), 48000.0);
}

TEST_F (WaveformEditing, theWheelDoesNothingWithoutASample)
{
    QuorvelProcessor empty;
    CrtWaveform screen { empty };
    screen.setSize (710, 367);
    // The braces zero the other fields, so the vertical movement alone is at work.
    juce::MouseWheelDetails details {};
    details.deltaY = 1.0f;
    screen.mouseWheelMove (mouseEventOn (screen, { 355.0f, 100.0f }, 0), details);
    // The view has no length to scale, and it must stay at zero and not take on a made-up one.
    EXPECT_EQ (screen.followSample().getLength(), 0.0);
}

TEST_F (WaveformEditing, zoomButtonsAtTheirPlaces)
{
    // The buttons stand in a row with gaps of 4 pixels: 14 + 32 + 4 = 50 and 50 + 32 + 4 = 86.
    EXPECT_EQ (waveform.getZoomOutButton().getBounds(), juce::Rectangle<int> (14, 327, 32, 20));
    EXPECT_EQ (waveform.getZoomInButton().getBounds(), juce::Rectangle<int> (50, 327, 32, 20));
    EXPECT_EQ (waveform.getFitButton().getBounds(), juce::Rectangle<int> (86, 327, 46, 20));
    EXPECT_EQ (waveform.getZoomInButton().getButtonText(), "+");
    EXPECT_EQ (waveform.getZoomOutButton().getButtonText(), "-");
    EXPECT_EQ (waveform.getFitButton().getButtonText(), "FIT");

    // Each click halves or doubles the view: 48,000, 24,000, 12,000 and back to 24,000. FIT then
    // shows the whole sample at once, from any zoom.
    waveform.getZoomInButton().onClick();
    waveform.getZoomInButton().onClick();
    EXPECT_EQ (waveform.followSample().getLength(), 12000.0);
    waveform.getZoomOutButton().onClick();
    EXPECT_EQ (waveform.followSample().getLength(), 24000.0);
    waveform.getFitButton().onClick();
    EXPECT_EQ (waveform.followSample().getLength(), 48000.0);
    EXPECT_EQ (waveform.followSample().getStart(), 0.0);
}

TEST_F (WaveformEditing, theCursorShowsWhereAHandleCanBeGrabbed)
{
    // 2 pixels from the trim start's line and far below its knob, so a handle can be grabbed along
    // its line too.
    waveform.mouseMove (mouseEventOn (waveform, { 9.0f, 100.0f }, 0));
    EXPECT_EQ (waveform.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    // Away from the handles the arrow must come back, so the cursor is set on every move and not
    // just when a handle is met.
    waveform.mouseMove (mouseEventOn (waveform, { 300.0f, 100.0f }, 0));
    EXPECT_EQ (waveform.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}
