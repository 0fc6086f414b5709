#pragma once

#include <cstdint>

namespace qv
{
/** Which stretch of the sample the screen shows, and where a frame lands on it. Positions are in
    the waveform component's units: the screen starts at x 7 and is getScreenWidth() wide; frames
    are frames of the decoded sample. The view belongs to one sample and resets to the whole of the
    next one; it is never shorter than 256 frames, and never starts before frame 0, even when the
    sample is shorter than that. */
class WaveformView
{
public:
    static constexpr float screenLeft = 7.0f;
    static constexpr double minimumLength = 256.0;

    void setScreenWidth (float width) noexcept;
    float getScreenWidth() const noexcept { return screenWidth; }

    /** Follows the sample on screen (frames 0 when there is none): a zoomed view stays while it
        belongs to the same sample generation and still fits; otherwise the whole sample shows. */
    void sync (uint64_t sampleGeneration, double sampleFrames) noexcept;

    double getFrames() const noexcept { return frames; }
    bool hasSample() const noexcept { return frames > 0.0; }
    /** First visible frame. */
    double getStart() const noexcept;
    /** Visible frames. */
    double getLength() const noexcept;

    float sampleToX (double frame) const noexcept;
    /** The frame under x, within the sample. */
    double xToSample (float x) const noexcept;

    /** Scales the visible length by factor, keeping the frame under x where it is unless a limit applies. */
    void zoomAround (double factor, float x) noexcept;
    void zoomToFit() noexcept;
    /** Moves the view to start at a frame, as far as the sample allows. */
    void scrollTo (double start) noexcept;

    /** Less than the whole sample is visible, so a drag on the screen can pan. */
    bool canPan() const noexcept;

    struct ZoomBar
    {
        bool visible = false;
        float x = 0.0f;
        float width = 0.0f;
    };

    /** Where the visible part lies in the whole sample; hidden while 99.9 % or more shows. */
    ZoomBar getZoomBar() const noexcept;

private:
    double clampStart (double start, double length) const noexcept;

    float screenWidth = 0.0f;
    double frames = 0.0;
    uint64_t generation = 0;
    double viewStart = 0.0;
    double viewLength = 0.0; // 0 or less: the whole sample
};
} // namespace qv
