/*
 * Converts between the processor's edits, a drag's copies and handle positions on screen, with no
 * state of its own. fromProcessor resolves stored edits into frames, shown lays a running drag
 * over them, and locate maps the result to x for painting and hitTest. drag goes the other way,
 * from a frame under the mouse to a limited value, and trimsForRelease prepares the trims for the
 * processor.
 */
#include "editor/waveform/WaveformHandles.h"

#include <cmath>

namespace qv::handles
{
namespace
{
/** x of the end of a fade counted inwards from one edge of the trimmed region. */
float fadeEndFromStart (const WaveformView& view, double start, double lengthFrames)
{
    // The inset keeps the handle of a very short fade off the trim handle, which would otherwise
    // win the hit test at the same x.
    return juce::jmax (view.sampleToX (start) + fadeHandleInset, view.sampleToX (start + lengthFrames));
}

float fadeEndFromEnd (const WaveformView& view, double end, double lengthFrames)
{
    return juce::jmin (view.sampleToX (end) - fadeHandleInset, view.sampleToX (end - lengthFrames));
}

double limitFade (double ms)
{
    return juce::jlimit (0.0, maximumFadeMs, ms);
}
} // namespace

HandleValues fromProcessor (const ProcessorSnapshot& view)
{
    HandleValues values;
    values.trimStart = juce::jmax (0.0, view.edits.trimStart);
    // An end of zero or less means untrimmed: with 48000 frames, stored trims of -1 and -1 become
    // 0 and 48000.
    values.trimEnd = view.edits.trimEnd <= 0.0 ? view.getFrames() : view.edits.trimEnd;
    values.loopValid = view.loop.valid;
    values.loopStart = view.loop.start;
    values.loopEnd = view.loop.end;
    values.fadeInMs = view.edits.fadeInMs;
    values.fadeOutMs = view.edits.fadeOutMs;
    return values;
}

HandleValues shown (const ProcessorSnapshot& view, DragMode mode, const HandleValues& drag)
{
    auto values = fromProcessor (view);
    if (mode == DragMode::none)
        return values;

    // The trims come from the drag in every drag mode, since the fades are measured from them;
    // loop points and fades are replaced only while one of their own handles is dragged.
    values.trimStart = drag.trimStart;
    values.trimEnd = drag.trimEnd;

    if (mode == DragMode::loopStart || mode == DragMode::loopEnd)
    {
        values.loopValid = true;
        values.loopStart = drag.loopStart;
        values.loopEnd = drag.loopEnd;
    }

    if (mode == DragMode::fadeIn || mode == DragMode::fadeOut)
    {
        values.fadeInMs = drag.fadeInMs;
        values.fadeOutMs = drag.fadeOutMs;
    }

    return values;
}

HandlePositions locate (const WaveformView& view, const HandleValues& values, double sampleRate, bool reversed)
{
    HandlePositions positions;
    positions.trimStart = view.sampleToX (values.trimStart);
    positions.trimEnd = view.sampleToX (values.trimEnd);
    positions.loopValid = values.loopValid;
    positions.loopStart = view.sampleToX (values.loopStart);
    positions.loopEnd = view.sampleToX (values.loopEnd);

    if (! view.hasSample())
    {
        // Without a sample the fade handles rest at the screen's two edges, and the sample rate is
        // not used.
        positions.fadeIn = WaveformView::screenLeft;
        positions.fadeOut = view.getScreenWidth() + WaveformView::screenLeft;
        return positions;
    }

    // Milliseconds to frames: 50 ms at 48000 Hz is 2400 frames.
    const double fadeIn = values.fadeInMs * 0.001 * sampleRate;
    const double fadeOut = values.fadeOutMs * 0.001 * sampleRate;

    // Reversed playback begins at the trimmed region's end, so the fade-in is counted back from
    // trimEnd and the fade-out forward from trimStart.
    positions.fadeIn = reversed ? fadeEndFromEnd (view, values.trimEnd, fadeIn)
                                : fadeEndFromStart (view, values.trimStart, fadeIn);
    positions.fadeOut = reversed ? fadeEndFromStart (view, values.trimStart, fadeOut)
                                 : fadeEndFromEnd (view, values.trimEnd, fadeOut);
    return positions;
}

DragMode hitTest (const HandlePositions& positions, float x)
{
    // Starting at no more than hitDistance means a handle must be strictly nearer than that to be
    // hit.
    float best = juce::jmin (hitDistance, std::abs (x - positions.trimStart));
    DragMode result = best < hitDistance ? DragMode::trimStart : DragMode::none;

    const auto consider = [&] (float handleX, DragMode mode) {
        const float distance = std::abs (x - handleX);
        // Strictly nearer, so on a tie the handle tested earlier stays: trims before loop points,
        // loop points before fades.
        if (distance < best)
        {
            best = distance;
            result = mode;
        }
    };

    consider (positions.trimEnd, DragMode::trimEnd);
    if (positions.loopValid)
    {
        consider (positions.loopStart, DragMode::loopStart);
        consider (positions.loopEnd, DragMode::loopEnd);
    }
    consider (positions.fadeIn, DragMode::fadeIn);
    consider (positions.fadeOut, DragMode::fadeOut);
    return result;
}

// Changes only the value that belongs to the mode and limits it against the others, so those must
// already hold sensible frames. With no mode the values come back unchanged.
HandleValues drag (DragMode mode, HandleValues values, double frame, double sampleRate, bool reversed, bool hasSample)
{
    switch (mode)
    {
        case DragMode::trimStart: values.trimStart = juce::jmin (values.trimEnd - minimumTrimFrames, frame); break;
        case DragMode::trimEnd: values.trimEnd = juce::jmax (values.trimStart + minimumTrimFrames, frame); break;
        case DragMode::loopStart:
            // Left of the trimmed region the loop start rests on trimStart; elsewhere it stays at
            // least minimumLoopFrames before the loop end.
            values.loopStart = frame < values.trimStart ? values.trimStart
                                                        : juce::jmin (frame, values.loopEnd - minimumLoopFrames);
            break;
        case DragMode::loopEnd:
            values.loopEnd = frame < values.loopStart + minimumLoopFrames ? values.loopStart + minimumLoopFrames
                                                                          : juce::jmin (frame, values.trimEnd);
            break;
        case DragMode::fadeIn:
            if (hasSample)
                values.fadeInMs = limitFade ((reversed ? values.trimEnd - frame : frame - values.trimStart) * 1000.0
                                             / sampleRate);
            break;
        case DragMode::fadeOut:
            if (hasSample)
                values.fadeOutMs = limitFade ((reversed ? frame - values.trimStart : values.trimEnd - frame) * 1000.0
                                              / sampleRate);
            break;
        case DragMode::none: break;
    }
    return values;
}

TrimRange trimsForRelease (const HandleValues& values, double frames)
{
    // A trim within one frame of the sample's edge is stored as -1, which fromProcessor reads as
    // untrimmed. With 48000 frames, a start of 0.6 and an end of 47999.5 both become -1, while an
    // end of 40000 is kept.
    return { values.trimStart > 1.0 ? values.trimStart : -1.0, values.trimEnd < frames - 1.0 ? values.trimEnd : -1.0 };
}
} // namespace qv::handles
