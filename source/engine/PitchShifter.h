#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace qv
{
/** Two-tap delay-line pitch shifter with a raised-cosine crossfade between the taps. A voice in
    STRETCH mode feeds it the source at the source's own speed; the taps read the delay line at
    `ratio` times the writing speed, so the pitch changes while the duration stays. Two channels.
    Every method runs on the audio thread (prepare from the host's prepareToPlay). */
class PitchShifter
{
public:
    /** Sizes the window, delay lines and base delay for the output rate and clears everything.
        Allocates: call from prepareToPlay only. */
    void prepare (double newSampleRate);

    /** Clears the delay lines, pre-filter and sweep, keeping the last ratio. */
    void reset() noexcept;

    /** Clears the shifter for a new note and ramps over 5 ms from the last ratio to startRatio. */
    void startNote (float startRatio) noexcept;

    /** Aims the ratio smoother at a new ratio (a changed value starts a new ramp). */
    void setRatio (float newRatio) noexcept;

    /** Per-sample sweep advance: returns the smoothed, repaired ratio the taps use this sample. */
    float advance() noexcept;

    /** One sample of one channel, after advance(); channel 0 before channel 1. */
    float processSample (int channel, float input, float r) noexcept;

    /** Delay of the dry path in samples (the taps' mean delay). */
    int getBaseDelay() const noexcept { return baseDelay; }

    /** Sweep length of the moving taps in samples. */
    float getWindow() const noexcept { return window; }

    /** Length of each channel's delay line. */
    int getBufferSize() const noexcept { return bufferSize; }

    /** Share of the shifted signal mixed in at ratio r: 0 means the shifter only delays. */
    static float wetAmountFor (float r) noexcept;

    /** Pre-filter amount the shifter moves to at ratio r (0..1). */
    static float blendTargetFor (float r) noexcept;

private:
    float wrapIntoBuffer (float pos) const noexcept;
    float readInterpolated (const std::vector<float>& buffer, float pos) const noexcept;
    void updatePreFilter (float r) noexcept;

    double sampleRate = 44100.0;
    float window = 512.0f;
    float minDelay = 4.0f;
    int bufferSize = 0;
    int baseDelay = 0;
    float phase = 0.0f;
    float ratio = 1.0f;
    float mix = 1.0f;
    std::array<std::vector<float>, 2> buffers;
    std::array<int, 2> writeIndex {};
    std::array<float, 2> stage1 {}, stage2 {}, stage3 {}, stage4 {};
    std::array<float, 2> blend {};
    float blendTarget = 0.0f;
    float lowPassCoef = 0.0f;
    float blendCoef = 1.0f;
    int coefCountdown = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> ratioSmoother { 1.0f };
};
} // namespace qv
