#pragma once

namespace qv
{
/** Whether the shifted signal is mixed in so little that the shifter only delays. */
inline bool bypassesShift (float wetAmount) noexcept
{
    return 1.0f - wetAmount > 0.999f;
}

/** What the two taps of one channel of the stretch shifter read over a chunk of samples. */
struct ShifterTaps
{
    const float* buffer; // the channel's delay line, bufferSize slots
    int bufferSize;
    int firstWrite; // slot that the chunk's first sample was written to; one more per sample
    int baseDelay;
    float window;
    float minDelay;
    float mix;
    const float* phase;     // per sample: the sweep position in [0, 1)
    const float* wetAmount; // per sample: share of the shifted signal
    const float* gainB;     // per sample: weight of tap B, (1 - cos 2πp) / 2; not read when bypassed
};

/** For each of n samples, the dry path (the input of baseDelay samples before), or, where the wet
    amount does not bypass the shift, the two taps crossfaded and mixed with it, into out; on the
    best SIMD target of the running CPU, the same to the bit on every one. Each tap reads the delay
    line 4-point cubic at window × phase (+ half a window for tap A) + minDelay behind the write.
    Audio thread. */
void readShifterTaps (const ShifterTaps& taps, float* out, int n) noexcept;
} // namespace qv
