#pragma once

namespace qv
{
/** One 12 dB/octave state-variable filter's coefficients (see LofiProcessor). */
struct SvfCoefficients
{
    float g = 0.0f, h = 0.0f, gPlusR2 = 0.0f;
};

/** A state-variable filter's two states for a pair of channels. */
struct SvfPairState
{
    float* s1; // two values, one per channel
    float* s2;
};

/** The high-pass, then the low-pass, over two channels of n samples in place, each step the
    scalar step's arithmetic to the bit: the four recurrences run as the lanes of one vector, the
    low-pass a sample behind the high-pass that feeds it. Returns false, having done nothing, on a
    CPU without vectors of four floats. Audio thread. */
bool filterPairHighThenLow (const SvfCoefficients& highPass, const SvfCoefficients& lowPass, SvfPairState highState,
                            SvfPairState lowState, float* left, float* right, int n) noexcept;
} // namespace qv
