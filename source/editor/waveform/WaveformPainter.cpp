/*
 * Paints the waveform screen from a scene, a view and a size, keeping no state between paints.
 * paintCrt draws the bezel and glass first, then either one of the three early screens (missing,
 * empty, power-on line) or the full stack of layers, back to front. The layers share the rectangle
 * from crtScreenArea. Handle positions arrive ready in the scene, while the trace, the fade curves
 * and the zoom bar are placed through the view, so scene and view must describe the same sample.
 */
#include "editor/waveform/WaveformPainter.h"

#include "editor/look/Colours.h"
#include "editor/look/Fonts.h"
#include "editor/waveform/WaveformTrace.h"
#include "engine/FadeCurves.h"

#include <cmath>
#include <tuple>

namespace qv
{
namespace
{
// trace::revealedColumns starts its sweep at the same 0.16, so the trace begins with no columns
// just as the line goes away. A later start here would make the trace jump in part drawn, an
// earlier one would show the handles over an empty screen.
constexpr float powerOnLineEnds = 0.16f; // below this progress only the bright line shows
// Leaves 11 % of the height free above and below a full-scale trace. crtFreeTopBand counts on the
// upper share for its texts.
constexpr float traceHeight = 0.39f;     // full scale, as a share of the screen's height, each side of the middle
constexpr int fadeCurvePoints = 81;
constexpr float diamondHalfWidth = 8.0f; // a fade handle, from its middle to each side
constexpr float diamondStroke = 2.0f;
constexpr const char* reversedMark = "< REV";
constexpr float reversedMarkHeight = 13.0f;
constexpr int freeBandMargin = 5; // between a mark of the screen and the texts beside it

void paintBezelAndGlass (juce::Graphics& g, float width, float height, juce::Rectangle<float> screen)
{
    g.setColour (juce::Colour (0xFC000000));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 25.0f);

    g.setColour (colours::withAlpha (colours::cyan, (juce::uint8) 76));
    // The outline is inset by 2 units on each side, and the size stops at 0 for a component
    // smaller than 4 units.
    g.drawRoundedRectangle (2.0f, 2.0f, juce::jmax (0.0f, width - 4.0f), juce::jmax (0.0f, height - 4.0f), 23.0f, 1.5f);

    // Both points share one x, so the gradient runs straight down. Its ends at 6 and height + 6
    // are the top and bottom of the screen, which starts at y 6.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF001823), screen.getCentreX(), 6.0f,
                                             juce::Colour (colours::background), screen.getCentreX(),
                                             screen.getHeight() + 6.0f, false));
    g.fillRoundedRectangle (screen, 20.0f);
}

void paintMessage (juce::Graphics& g, juce::Rectangle<float> screen, const juce::String& text, juce::uint32 colour,
                   float fontHeight)
{
    g.setColour (juce::Colour (colour));
    g.setFont (makeFont (fontHeight, true));
    // Two lines are allowed because both messages carry a line break.
    g.drawFittedText (text, screen.toNearestInt(), juce::Justification::centred, 2);
}

void paintPowerOnLine (juce::Graphics& g, juce::Rectangle<float> screen, float progress)
{
    // The line grows with progress: on a screen 200 units high it is 44 units thick at 0.1 and
    // nears 70 just before 0.16. At the very start it is held at 2 units so that it shows at all.
    const float thickness = juce::jmax (2.0f, progress * screen.getHeight() * 2.2f);
    g.setColour (colours::withAlpha (colours::white, (juce::uint8) 0xBF));
    g.fillRoundedRectangle (screen.getX() + 20.0f, screen.getCentreY() - thickness / 2.0f, screen.getWidth() - 40.0f,
                            thickness, thickness / 2.0f);
}

void paintTrace (juce::Graphics& g, juce::Rectangle<float> screen, const SampleData& sample, const WaveformView& view,
                 float progress)
{
    // One column per whole unit of width, and at least one because the columns divide the view by
    // n.
    const int n = juce::jmax (1, (int) screen.getWidth());
    const int revealed = trace::revealedColumns (progress, n);
    const float middle = screen.getCentreY();
    const float scale = screen.getHeight() * traceHeight;

    juce::Path path;
    for (int i = 0; i < revealed; ++i)
    {
        const auto range = trace::column (sample, view, i, n);
        // Columns start further right in the sample as i grows, so the first one past the end
        // means all later ones are too. This happens when a sample shorter than 256 frames is
        // zoomed in.
        if (! range)
            break;
        const float x = screen.getX() + (float) i;
        // y grows downwards, so positive values are subtracted to go up. On a screen 200 units
        // high a peak of 1.0 reaches 78 units above the middle.
        path.startNewSubPath (x, middle - range->hi * scale);
        path.lineTo (x, middle - range->lo * scale);
    }

    // The same path is stroked twice, first wide and faint as a glow, then thin and bright on top
    // of it.
    g.setColour (colours::withAlpha (colours::cyan, (juce::uint8) 56));
    g.strokePath (path, juce::PathStrokeType (6.0f));
    g.setColour (juce::Colour (colours::cyan));
    g.strokePath (path, juce::PathStrokeType (1.4f));
}

/** A 1-unit line over the screen's height and a round knob on it. */
void paintMarker (juce::Graphics& g, juce::Rectangle<float> screen, float x, float knobY)
{
    // The line is cut to a whole unit so that it fills one column sharply, while the knob keeps
    // the exact x.
    if (screen.getHeight() > 0.0f)
        g.fillRect ((float) (int) x, screen.getY(), 1.0f, screen.getHeight());
    g.fillEllipse (x - 6.0f, knobY, 12.0f, 12.0f);
}

void paintTrims (juce::Graphics& g, juce::Rectangle<float> screen, const HandlePositions& handles)
{
    const float left = screen.getX();
    const float right = screen.getRight();
    // A zoomed view can put a trim off the screen, so the shading uses limited positions: a start
    // left of the screen shades nothing, one right of it shades the whole screen.
    const float c1 = juce::jlimit (left, right, handles.trimStart);
    const float c2 = juce::jlimit (left, right, handles.trimEnd);

    g.setColour (colours::withAlpha (0xFF000000, (juce::uint8) 0xA6));
    g.fillRect (left, screen.getY(), c1 - left, screen.getHeight());
    g.fillRect (c2, screen.getY(), right - c2, screen.getHeight());

    g.setColour (juce::Colour (colours::cyan));
    // The markers take the unlimited positions, so a handle outside the view moves out of sight
    // instead of sticking to the edge.
    for (const float x : { handles.trimStart, handles.trimEnd })
        paintMarker (g, screen, x, screen.getY());
}

/** One fade's shape: from gain 0 at the region's edge to 1 where the fade ends, over the screen's height. */
void paintFadeCurve (juce::Graphics& g, juce::Rectangle<float> screen, const WaveformView& view, double edge,
                     double direction, double lengthFrames, int curve)
{
    juce::Path path;
    for (int i = 0; i < fadeCurvePoints; ++i)
    {
        // Dividing by one less than the point count makes u reach exactly 1 at the last point.
        const float u = (float) i / (float) (fadeCurvePoints - 1);
        // Going through the view keeps the curve attached to the sample while it zooms and
        // scrolls. With edge 48000, direction -1 and 4800 frames, u runs from frame 48000 back to
        // 43200.
        const float x = view.sampleToX (edge + direction * u * lengthFrames);
        const float y = screen.getBottom() - screen.getHeight() * getFadeGain (curve, u);
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

// Played in reverse, the sound starts at the trim end, so the two fades swap edges. Needs a sample
// in the scene, which paintCrt has checked before it gets here.
void paintFades (juce::Graphics& g, juce::Rectangle<float> screen, const WaveformView& view, const CrtScene& scene)
{
    const auto& shown = scene.shown;
    const double region = shown.trimEnd - shown.trimStart;
    const double rate = scene.sample->sampleRate;
    // Milliseconds become frames, but never more than the trimmed region: 500 ms at 48000 Hz is
    // 24000 frames, cut to 10000 in a region of that length.
    const auto length = [&] (double ms) { return juce::jmin (ms * 0.001 * rate, region); };

    g.setColour (juce::Colour (colours::amber));
    if (shown.fadeInMs > 0.0)
    {
        if (scene.reversed)
            paintFadeCurve (g, screen, view, shown.trimEnd, -1.0, length (shown.fadeInMs), scene.fadeInCurve);
        else
            paintFadeCurve (g, screen, view, shown.trimStart, 1.0, length (shown.fadeInMs), scene.fadeInCurve);
    }
    if (shown.fadeOutMs > 0.0)
    {
        if (scene.reversed)
            paintFadeCurve (g, screen, view, shown.trimStart, 1.0, length (shown.fadeOutMs), scene.fadeOutCurve);
        else
            paintFadeCurve (g, screen, view, shown.trimEnd, -1.0, length (shown.fadeOutMs), scene.fadeOutCurve);
    }
}

// Both diamonds are drawn even for a fade of 0 ms, which has no curve, so that there is something
// to grab. The dark filling keeps the outline readable over the trace.
void paintFadeHandles (juce::Graphics& g, juce::Rectangle<float> screen, const HandlePositions& handles)
{
    const float top = screen.getY();
    for (const float x : { handles.fadeIn, handles.fadeOut })
    {
        juce::Path diamond;
        diamond.startNewSubPath (x, top + 4.0f);
        diamond.lineTo (x + diamondHalfWidth, top + 12.0f);
        diamond.lineTo (x, top + 20.0f);
        diamond.lineTo (x - diamondHalfWidth, top + 12.0f);
        diamond.closeSubPath();

        g.setColour (colours::withAlpha (0xFF000000, (juce::uint8) 0x99));
        g.fillPath (diamond);
        g.setColour (juce::Colour (colours::amber));
        g.strokePath (diamond, juce::PathStrokeType (diamondStroke));
    }
}

void paintLoop (juce::Graphics& g, juce::Rectangle<float> screen, const HandlePositions& handles)
{
    if (! handles.loopValid)
        return;

    g.setColour (juce::Colour (colours::amber));
    // The loop knobs sit on the bottom edge and the trim knobs on the top one, so they stay apart
    // where a loop point meets a trim.
    for (const float x : { handles.loopStart, handles.loopEnd })
        paintMarker (g, screen, x, screen.getBottom() - 12.0f);
}

/** The reverse mark's box; the mark sits in its top right corner. */
juce::Rectangle<int> reversedMarkArea (int width, int height)
{
    // Up to 52 units are kept free on the right. At width 600 the inner width is 584 and the box
    // runs from 8 to 540; below 68 the box has no width left, but never a negative one.
    const int inner = juce::jmax (0, width - 16);
    return { 8, 8, inner - juce::jmin (inner, 52), juce::jmin (juce::jmax (0, height - 16), 18) };
}

void paintReversedMark (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (colours::pink));
    g.setFont (makeFont (reversedMarkHeight, true));
    g.drawText (reversedMark, reversedMarkArea (width, height), juce::Justification::topRight, true);
}

void paintZoomBar (juce::Graphics& g, juce::Rectangle<float> screen, const WaveformView& view)
{
    const auto bar = view.getZoomBar();
    if (! bar.visible)
        return;

    // The bar is 4 units high and ends 1 unit above the bottom of the screen. The faint track
    // spans the whole sample, the brighter part on it is the visible stretch.
    const float y = screen.getBottom() - 5.0f;
    g.setColour (colours::withAlpha (colours::cyan, (juce::uint8) 46));
    g.fillRoundedRectangle (screen.getX(), y, screen.getWidth(), 4.0f, 2.0f);
    g.setColour (colours::withAlpha (colours::cyan, (juce::uint8) 191));
    g.fillRoundedRectangle (bar.x, y, bar.width, 4.0f, 2.0f);
}

void paintScanlines (juce::Graphics& g, juce::Rectangle<float> screen)
{
    g.setColour (colours::withAlpha (colours::white, (juce::uint8) 0x0F));
    for (float y = screen.getY() + 2.0f; y < screen.getBottom(); y += 4.0f)
        g.fillRect (screen.getX(), (float) (int) y, screen.getWidth(), 1.0f);
}

void paintPowerOnGlow (juce::Graphics& g, juce::Rectangle<float> screen, float progress)
{
    if (progress >= 1.0f)
        return;
    // Weakens evenly as the sweep goes on: 0.294 when the trace first shows at 0.16, half of that
    // at 0.58 and nothing at 1.
    g.setColour (colours::withAlpha (colours::cyan, (1.0f - progress) * 0.35f));
    g.fillRoundedRectangle (screen, 20.0f);
}
} // namespace

bool operator== (const CrtScene& a, const CrtScene& b) noexcept
{
    // The tuples hold references into the two scenes, so nothing is copied. A field added to
    // HandleValues has to be added here too, or a change in it goes unnoticed.
    const auto valuesOf = [] (const HandleValues& v) {
        return std::tie (v.trimStart, v.trimEnd, v.loopValid, v.loopStart, v.loopEnd, v.fadeInMs, v.fadeOutMs);
    };
    return a.state == b.state && a.sampleGeneration == b.sampleGeneration && a.sampleName == b.sampleName
           && a.sample == b.sample && valuesOf (a.shown) == valuesOf (b.shown) && a.fadeInCurve == b.fadeInCurve
           && a.fadeOutCurve == b.fadeOutCurve && a.reversed == b.reversed && a.powerOnProgress == b.powerOnProgress;
}

juce::Rectangle<float> crtScreenArea (int width, int height) noexcept
{
    // A component of 600 x 212 gives a screen at 7, 6 of 586 x 200. The view's screen width must
    // equal this width for its x positions to fit the painted screen.
    return { WaveformView::screenLeft, 6.0f, (float) juce::jmax (0, width - 14), (float) juce::jmax (0, height - 12) };
}

juce::Rectangle<int> crtFreeTopBand (int width, int height)
{
    const auto screen = crtScreenArea (width, height);
    // The edge of an untouched fade-in handle: 7 + 16 + 8 + 1 = 32, plus the margin of 5 makes 37.
    // Left is rounded up and the other edges down, so rounding never lets the band touch a mark.
    const int left = (int) std::ceil (screen.getX() + handles::fadeHandleInset + diamondHalfWidth + diamondStroke / 2.0f)
                     + freeBandMargin;

    const auto mark = reversedMarkArea (width, height);
    // Measured in the font paintReversedMark uses, so the band follows the mark's real width. The
    // room is kept whether or not the mark shows, so texts needn't move when playback is reversed.
    const float markWidth = makeFont (reversedMarkHeight, true).getStringWidthFloat (reversedMark);
    const int right = (int) std::floor ((float) mark.getRight() - markWidth) - freeBandMargin;

    const int top = mark.getY();
    // At height 212 the middle is 106 and full scale reaches 78 above it, so the band runs from 8
    // to 28.
    const int bottom = (int) std::floor (screen.getCentreY() - screen.getHeight() * traceHeight);
    return { left, top, juce::jmax (0, right - left), juce::jmax (0, bottom - top) };
}

void paintCrt (juce::Graphics& g, int width, int height, const CrtScene& scene, const WaveformView& view)
{
    const auto screen = crtScreenArea (width, height);
    paintBezelAndGlass (g, (float) width, (float) height, screen);

    // Tested before the null sample, so that a missing sample is named instead of giving way to
    // the invitation to insert one.
    if (scene.state == SampleState::missing)
        return paintMessage (g, screen, "MISSING SAMPLE\n" + scene.sampleName, colours::orangeRed, 22.0f);

    if (scene.sample == nullptr)
        return paintMessage (g, screen, "INSERT SAMPLE\nDROP ANYWHERE TO PLAY", colours::cyan, 27.0f);

    if (scene.powerOnProgress < powerOnLineEnds)
        return paintPowerOnLine (g, screen, scene.powerOnProgress);

    // The order matters: the trims darken the trace already drawn, the fades and handles stay
    // bright on top of that shade, and the scanlines and glow cover everything.
    paintTrace (g, screen, *scene.sample, view, scene.powerOnProgress);
    paintTrims (g, screen, scene.handles);
    paintFades (g, screen, view, scene);
    paintFadeHandles (g, screen, scene.handles);
    paintLoop (g, screen, scene.handles);
    if (scene.reversed)
        paintReversedMark (g, width, height);
    paintZoomBar (g, screen, view);
    paintScanlines (g, screen);
    paintPowerOnGlow (g, screen, scene.powerOnProgress);
}
} // namespace qv
