/*
 * Shows the sample on a zoomable screen and turns mouse drags into edits. Snapshots pass through
 * hold, which keeps the look in shown and syncs the view to it; painting, hit tests and drags work
 * from that pair. A drag changes only its own copies, which are laid over the held values for
 * display until mouseUp commits them to the processor. A press that hits no handle pans instead,
 * if the view can.
 */
#include "editor/waveform/CrtWaveform.h"

#include "processor/Parameters.h"
#include "processor/QuorvelProcessor.h"

#include <cmath>

namespace qv
{
namespace
{
// Seven ticks complete the warm-up: six reach 0.96 and the seventh is capped at 1.
constexpr float powerOnStep = 0.16f;

double sampleRateOf (const ProcessorSnapshot& view) noexcept
{
    // The fallback rate never reaches an edit, because handles::drag leaves the fades alone
    // without a sample.
    return view.sample != nullptr ? view.sample->sampleRate : 44100.0;
}
} // namespace

CrtWaveform::CrtWaveform (QuorvelProcessor& processorToUse) : processor (processorToUse)
{
    for (auto* button : { &buttons.zoomIn, &buttons.zoomOut, &buttons.fit })
        addAndMakeVisible (*button);

    buttons.zoomIn.onClick = [this] { zoomAroundMiddle (0.5); };
    buttons.zoomOut.onClick = [this] { zoomAroundMiddle (2.0); };
    buttons.fit.onClick = [this] {
        // Read first, so that the fit applies to the processor's current sample and not to an
        // older look.
        readProcessor();
        view.zoomToFit();
        repaint();
    };
}

juce::Rectangle<float> CrtWaveform::getScreenArea() const noexcept
{
    return crtScreenArea (getWidth(), getHeight());
}

// --- Following the processor -------------------------------------------------------------------

void CrtWaveform::hold (const ProcessorSnapshot& look)
{
    // The look and the view change together, so positions computed from the view belong to the
    // sample in shown.
    shown = look;
    view.setScreenWidth (getScreenArea().getWidth());
    view.sync (shown.sampleGeneration, shown.getFrames());
}

const ProcessorSnapshot& CrtWaveform::readProcessor()
{
    hold (processor.takeSnapshot());
    return shown;
}

void CrtWaveform::show (const ProcessorSnapshot& look)
{
    hold (look);
    repaint();
}

void CrtWaveform::follow (const ProcessorSnapshot& look)
{
    hold (look);
    // Before the first paint there is no scene to compare with. Handle positions are part of the
    // scene, so edits that move them can be noticed here.
    if (! painted || makeScene (shown) != *painted)
        repaint();
}

const WaveformView& CrtWaveform::followSample()
{
    readProcessor();
    return view;
}

// Read live from the parameter tree and not from the held look, so the switch counts even between
// snapshots.
bool CrtWaveform::isReversed() const
{
    return isSwitchedOn (processor.getParameterTree(), ParamIds::reverseOn);
}

HandlePositions CrtWaveform::locateHandles (const ProcessorSnapshot& now) const
{
    return handles::locate (view, handles::shown (now, drag.mode, drag.values), sampleRateOf (now), isReversed());
}

HandlePositions CrtWaveform::getHandlePositions()
{
    return locateHandles (readProcessor());
}

void CrtWaveform::zoomAroundMiddle (double factor)
{
    readProcessor();
    view.zoomAround (factor, WaveformView::screenLeft + view.getScreenWidth() / 2.0f);
    repaint();
}

// --- Power-on ----------------------------------------------------------------------------------

void CrtWaveform::startPowerOn()
{
    powerOnProgress = 0.0f;
    repaint();
}

bool CrtWaveform::advancePowerOn()
{
    if (powerOnProgress >= 1.0f)
        return false;

    powerOnProgress = juce::jmin (1.0f, powerOnProgress + powerOnStep);
    repaint();
    // The tick that reaches 1 still repaints but returns false, so the caller can stop ticking on
    // it.
    return powerOnProgress < 1.0f;
}

// --- Mouse -------------------------------------------------------------------------------------

void CrtWaveform::mouseMove (const juce::MouseEvent& event)
{
    // Goes by the held look, so moving the mouse takes no new snapshot.
    const bool onHandle = handles::hitTest (locateHandles (shown), (float) event.x) != DragMode::none;
    setMouseCursor (onHandle ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void CrtWaveform::mouseDown (const juce::MouseEvent& event)
{
    const auto now = readProcessor();
    const float x = (float) event.x;

    // The handles are found where the processor has them: no drag copies yet.
    drag.mode = DragMode::none;
    // Copied whole, because a release commits both trims or both loop points although only one was
    // dragged.
    drag.values = handles::fromProcessor (now);
    drag.sampleGeneration = now.sampleGeneration;
    drag.mode = handles::hitTest (locateHandles (now), x);

    if (drag.mode == DragMode::none && view.canPan())
        pan = { true, view.getStart(), x };
}

void CrtWaveform::mouseDrag (const juce::MouseEvent& event)
{
    const float x = (float) event.x;

    if (pan.active)
    {
        // Counted from the press and not from the previous event, so rounding does not add up.
        // With 10000 samples across 500 pixels, a move of 50 to the right scrolls back 1000
        // samples. The width check guards the division.
        if (view.hasSample() && view.getScreenWidth() > 0.0f)
            view.scrollTo (pan.anchorStart - (x - pan.anchorX) * view.getLength() / view.getScreenWidth());
        repaint();
        return;
    }

    drag.values = handles::drag (drag.mode, drag.values, view.xToSample (x), sampleRateOf (shown), isReversed(),
                                 shown.sample != nullptr);
    repaint();
}

void CrtWaveform::mouseUp (const juce::MouseEvent&)
{
    pan.active = false;
    const auto mode = drag.mode;
    // Cleared before onChange runs, so a listener that asks for the drag mode or the handles finds
    // no drag in progress.
    drag.mode = DragMode::none;

    if (mode != DragMode::none)
    {
        // The drag's frames belong to the sample it began on; a sample loaded meanwhile keeps its own edits.
        const auto now = readProcessor();
        if (now.sampleGeneration == drag.sampleGeneration)
            commit (mode, now);
        if (onChange)
            onChange();
    }

    repaint();
}

void CrtWaveform::commit (DragMode mode, const ProcessorSnapshot& now)
{
    switch (mode)
    {
        case DragMode::loopStart:
        case DragMode::loopEnd: processor.setLoopPoints (drag.values.loopStart, drag.values.loopEnd); break;
        case DragMode::trimStart:
        case DragMode::trimEnd:
        {
            const auto trims = handles::trimsForRelease (drag.values, now.getFrames());
            processor.setTrimRange (trims.start, trims.end);
            break;
        }
        // The setter takes length and curve together; the drag changes only the length, so the
        // curve is passed on from the snapshot.
        case DragMode::fadeIn: processor.setFadeIn ((float) drag.values.fadeInMs, now.edits.fadeInCurve); break;
        case DragMode::fadeOut: processor.setFadeOut ((float) drag.values.fadeOutMs, now.edits.fadeOutCurve); break;
        case DragMode::none: break;
    }
}

void CrtWaveform::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    readProcessor();
    if (! view.hasSample())
        return;

    // The stronger axis wins, and a tie zooms. With 10000 samples in view, a deltaX of 0.1 scrolls
    // by 500; a deltaY of 0.25 gives the factor 0.72 and zooms in, -0.25 gives about 1.39 and
    // zooms out.
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
        view.scrollTo (wheel.deltaX * view.getLength() * 0.5 + view.getStart());
    else
        view.zoomAround (std::pow (0.72, wheel.deltaY * 4.0), (float) event.x);
    repaint();
}

// --- Painting and layout -----------------------------------------------------------------------

CrtScene CrtWaveform::makeScene (const ProcessorSnapshot& now) const
{
    CrtScene scene;
    scene.state = now.sampleState;
    scene.sampleGeneration = now.sampleGeneration;
    scene.sampleName = now.sampleName;
    scene.sample = now.sample.get();
    scene.shown = handles::shown (now, drag.mode, drag.values);
    scene.handles = handles::locate (view, scene.shown, sampleRateOf (now), isReversed());
    scene.fadeInCurve = now.edits.fadeInCurve;
    scene.fadeOutCurve = now.edits.fadeOutCurve;
    scene.reversed = isReversed();
    scene.powerOnProgress = powerOnProgress;
    return scene;
}

void CrtWaveform::paint (juce::Graphics& g)
{
    // The held look keeps the sample alive through the paint: the scene points into it.
    painted = makeScene (shown);
    paintCrt (g, getWidth(), getHeight(), *painted, view);
}

void CrtWaveform::resized()
{
    view.setScreenWidth (getScreenArea().getWidth());

    const auto area = juce::Rectangle<int> (14, 14, juce::jmax (0, getWidth() - 28), juce::jmax (0, getHeight() - 28));
    const auto strip = area.withTrimmedTop (area.getHeight() - juce::jmin (26, area.getHeight()));
    // The width 118 is exactly the three buttons and two gaps: 32 + 4 + 32 + 4 + 46. At a height
    // of 200 the strip spans y 160 to 186 and the row its upper 20 pixels. On a smaller component
    // the limits keep sizes from going negative, and the rightmost buttons shrink first.
    auto row = strip.withHeight (juce::jmax (0, strip.getHeight() - 6)).withWidth (juce::jmin (118, strip.getWidth()));

    buttons.zoomOut.setBounds (row.removeFromLeft (32));
    row.removeFromLeft (4);
    buttons.zoomIn.setBounds (row.removeFromLeft (32));
    row.removeFromLeft (4);
    buttons.fit.setBounds (row.removeFromLeft (46));
}
} // namespace qv
