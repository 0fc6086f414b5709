#pragma once

#include "engine/EngineSettings.h"

#include <array>
#include <cstdint>

namespace qv
{
/** The lofi stage's crusher: a fractional sample-and-hold, then linear or companded (mu-law) bit
    reduction, mixed with the dry signal. Only one thread at a time may use an instance (see
    LofiProcessor). */
class LofiCrusher
{
public:
    /** Never during process. Clears the hold counters. */
    void prepare (double newSampleRate) noexcept;

    /** Clears the hold counters; the held values stay. */
    void reset() noexcept;

    /** Crushes the first numChannels channels (at most two) of a block in place; never allocates. */
    void process (float* const* data, int numChannels, int numSamples, const LofiSettings& settings) noexcept;

private:
    static constexpr int maxChannels = 2;
    static constexpr int chunkLength = 256; // samples a pass keeps on the stack at a time
    static_assert (chunkLength <= 256, "a capture's position in a chunk fits a byte");

    /** A channel's sample-and-hold. */
    struct Hold
    {
        float counter = 0.0f; // samples since the last capture, fractional
        float value = 0.0f;   // the last captured sample, as it came in
    };

    /** Which samples of a chunk the hold captures, found from a counter before any is quantised. */
    struct Schedule
    {
        static constexpr int shortRun = 8; // a hold this long or shorter is written in one go

        int count = 0;                       // captures in the chunk
        std::array<uint8_t, chunkLength> at; // their positions, in order
        float counterAfter = 0.0f;

        void plan (float counter, float period, int numSamples) noexcept;
        /** The held value of every sample: held[0] before the first capture, held[j] from the
            j-th on. out has room for numSamples + shortRun values. */
        void hold (const float* held, float* out, int numSamples) const noexcept;

    private:
        bool planOnGrid (float counter, float period, int numSamples) noexcept;
        void planSampleBySample (float counter, float period, int numSamples) noexcept;
    };

    /** The bit reduction at the block's depth. */
    struct Quantiser
    {
        bool isLinear = false;  // else companded
        float levels = 2048.0f; // steps per polarity, 2^(bits - 1)
        float levelStep = 1.0f / 2048.0f;
        // The companded output of each level up to 2048 (12 bits), as the quantiser computes it;
        // tabulatedLevels says for which number of levels (0: none).
        static constexpr int maxTabulatedLevels = 2048;
        std::array<float, maxTabulatedLevels + 1> decoded {};
        float tabulatedLevels = 0.0f;

        void setDepth (int bits, bool linear) noexcept;
        bool isTabulated() const noexcept { return ! isLinear && tabulatedLevels == levels; }
        float quantise (float value) const noexcept;
        void quantiseInPlace (float* values, int n) const noexcept;
    };

    void crushWithoutHold (float* const* data, int numChannels, int numSamples, float wet) const noexcept;
    void holdAndCrush (float* const* data, int numChannels, int numSamples, float period, float wet) noexcept;
    static void mix (float* x, const float* crushed, int n, float wet) noexcept;

    Quantiser quantiser;
    std::array<Hold, maxChannels> holds;
    double sampleRate = 44100.0;
};
} // namespace qv
