#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace qv
{
struct PreFilterChannel;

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

    /** Shifts `numSamples` samples in place: of one channel when `right` is null, else of two.
        Every sample advances the sweep once and then passes each channel through the pre-filter,
        the delay line and the two taps. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** One shifter's share of processSideBySide. */
    struct Job
    {
        PitchShifter* shifter;
        float* left;
        float* right; // null: one channel
    };

    /** Several shifters over the same number of samples, each as process() would take it; their
        pre-filters run side by side, so that their chains of updates overlap. */
    static void processSideBySide (const Job* jobs, int numJobs, int numSamples) noexcept;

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
    // Samples shifted together: the delay line takes a whole chunk's input before its taps read,
    // which they may because a tap never reads a slot that less than a chunk of later writes
    // reach (the window is far longer than a chunk).
    static constexpr int chunkLength = 64;
    static constexpr int maxSideBySide = 8;

    /** What the taps of every channel read for each sample of a chunk. */
    struct Sweep
    {
        std::array<float, chunkLength> ratio, step, phase, wetAmount, gainB;
        bool steady = false; // the ratio holds still over the chunk
    };

    static void processChunks (const Job* jobs, int numJobs, int offset, int n) noexcept;
    bool isPrepared() const noexcept { return bufferSize > 0 && ! buffers[0].empty(); }
    void smoothRatios (Sweep& sweep, int n) noexcept;
    static void advancePhases (const Job* jobs, Sweep* sweeps, int numJobs, int n) noexcept;
    void startPreFilter (const Sweep& sweep, const float* const* input, int numChannels, int n,
                         qv::PreFilterChannel* into) noexcept;
    void endPreFilter (const qv::PreFilterChannel* from, int numChannels) noexcept;
    void mixTaps (Sweep& sweep, const int* firstWrite, float* const* io, int numChannels, int n) const noexcept;
    void readTaps (size_t channel, int firstWrite, const Sweep& sweep, float* io, int n) const noexcept;
    float lowPassCoefFor (float r) const noexcept;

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
