#pragma once

namespace qv
{
/** The crusher's companding curve, mu-law with mu = 255. */
namespace companding
{
inline constexpr float oneOverLn256 = 0.18033688f;
inline constexpr float ln256 = 5.5451775f;
inline constexpr float muLaw = 255.0f;
} // namespace companding

/** The companded quantiser at one bit depth of up to 12 bits. */
struct CompandedLevels
{
    float levels;         // steps per polarity, 2^(bits - 1)
    const float* decoded; // decodeCompandedLevel of each level 0..levels
};

/** The companded quantiser's output for the level `index` (a whole number of steps). */
float decodeCompandedLevel (float index, float levelStep) noexcept;

/** One value in [-1, 1]: the level nearest to log (1 + 255 |v|) / ln 256 · levels, half away from
    zero, decoded with the value's sign (a NaN gives +0). Audio thread. */
float quantiseCompanded (const CompandedLevels& table, float value) noexcept;

/** quantiseCompanded over n values in place, to the bit, vector by vector on the best SIMD target
    of the running CPU. Audio thread. */
void quantiseCompandedSamples (const CompandedLevels& table, float* values, int n) noexcept;
} // namespace qv
