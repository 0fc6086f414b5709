/*
 * Maps frames to x positions and back over a visible stretch given by a start and a length. sync
 * has to supply the frame count first; without one, positions fall back to the left edge or frame
 * 0. Zooming and scrolling both pass their new start through clampStart.
 */
#include "editor/waveform/WaveformView.h"

#include <algorithm>

namespace qv
{
void WaveformView::setScreenWidth (float width) noexcept
{
    screenWidth = std::max (0.0f, width);
}

void WaveformView::sync (uint64_t sampleGeneration, double sampleFrames) noexcept
{
    // A zoomed view of a short sample is longer than the sample itself.
    const double extent = std::max (sampleFrames, minimumLength);
    // Has to be worked out before the members below are overwritten, as it compares the new sample
    // with the old one. The extra frame allows for rounding.
    const bool keep = sampleGeneration == generation && sampleFrames == frames && viewLength > 0.0 && viewStart >= 0.0
                      && viewStart + viewLength <= extent + 1.0;

    frames = std::max (0.0, sampleFrames);
    generation = sampleGeneration;

    if (keep)
        return;

    viewStart = 0.0;
    viewLength = frames;
}

double WaveformView::getStart() const noexcept
{
    return viewLength > 0.0 ? viewStart : 0.0;
}

double WaveformView::getLength() const noexcept
{
    return viewLength > 0.0 ? viewLength : frames;
}

float WaveformView::sampleToX (double frame) const noexcept
{
    if (! hasSample())
        return screenLeft;
    return (float) ((frame - getStart()) / getLength() * screenWidth + screenLeft);
}

double WaveformView::xToSample (float x) const noexcept
{
    if (! hasSample())
        return 0.0;
    const double frame = ((double) x - screenLeft) / screenWidth * getLength() + getStart();
    return std::clamp (frame, 0.0, frames);
}

double WaveformView::clampStart (double start, double length) const noexcept
{
    // For a sample of 100 frames in a view of 256 the upper limit is -156, and the outer max still
    // gives 0.
    return std::max (0.0, std::min (start, frames - length));
}

void WaveformView::zoomAround (double factor, float x) noexcept
{
    if (! hasSample())
        return;

    const double anchor = xToSample (x);
    const double scaled = factor * getLength();
    const double newLength = scaled < minimumLength ? minimumLength : std::min (scaled, frames);
    const double r = std::clamp (((double) x - screenLeft) / std::max (1.0, (double) screenWidth), 0.0, 1.0);

    // Puts the anchor back at the same share of the screen. Halving a view of 0 to 1000 around its
    // middle gives anchor 500, length 500 and start 250.
    viewStart = clampStart (anchor - r * newLength, newLength);
    viewLength = newLength;
}

void WaveformView::zoomToFit() noexcept
{
    viewStart = 0.0;
    viewLength = frames;
}

void WaveformView::scrollTo (double start) noexcept
{
    if (hasSample())
        viewStart = clampStart (start, getLength());
}

bool WaveformView::canPan() const noexcept
{
    return hasSample() && viewLength > 0.0 && frames - 1.0 > viewLength;
}

WaveformView::ZoomBar WaveformView::getZoomBar() const noexcept
{
    const double length = getLength();
    if (! hasSample() || length >= frames * 0.999)
        return {};

    const float width = std::max (8.0f, (float) (length / frames) * screenWidth);
    // The start is scaled over the travel the bar has left, so even a bar widened to 8 units
    // reaches both ends: with 250 of 1000 frames shown, start 750 puts it flush right.
    const float x = screenLeft + (float) (getStart() / std::max (1.0, frames - length)) * (screenWidth - width);
    return { true, x, width };
}
} // namespace qv
