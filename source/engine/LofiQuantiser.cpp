// Compiled once per SIMD target by Highway's foreach_target; the dispatch at the end picks one at
// run time. Each lane's level comes from a vector log of its own, of about an ulp; a lane whose
// companded value lands so near a rounding tie that the two logs could round it apart is computed
// again by the scalar quantiser, so every target gives the scalar results to the bit.
#include "engine/LofiQuantiser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/LofiQuantiser.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace qv
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// How far from a tie, in steps per level, a vector lane's companded value must be to keep its
// level. Over every float in [1, 256] the vector log and the C library's differ by at most
// 4.8e-7; through the scaling that moves the companded value by under 1.5e-7 of the levels, a
// twentieth of this margin.
constexpr float tieMarginPerLevel = 1.0f / 262144.0f;

/** log x for x >= 1: x = 2^e · m with m in [√½, √2), and the minimax polynomial of log (1 + f)
    on f = m - 1 summed in pairs (Estrin's scheme, a shorter chain of dependent steps), with ln 2
    split in two so that e · ln 2 adds without rounding. */
template <class D, class V = hn::Vec<D>>
HWY_INLINE V LogOfAtLeastOne (D d, V x)
{
    const hn::RebindToSigned<D> di;
    const auto bits = hn::BitCast (di, x);
    auto exponent = hn::Sub (hn::ShiftRight<23> (bits), hn::Set (di, 127));
    auto m = hn::BitCast (d, hn::Or (hn::And (bits, hn::Set (di, 0x007FFFFF)), hn::Set (di, 0x3F800000)));
    const auto above = hn::Gt (m, hn::Set (d, 1.41421356f));
    m = hn::IfThenElse (above, hn::Mul (m, hn::Set (d, 0.5f)), m);
    exponent = hn::Add (exponent, hn::IfThenElseZero (hn::RebindMask (di, above), hn::Set (di, 1)));
    const auto e = hn::ConvertTo (d, exponent);
    const auto f = hn::Sub (m, hn::Set (d, 1.0f));
    const auto z = hn::Mul (f, f);
    const auto z2 = hn::Mul (z, z);
    const auto p01 = hn::Add (hn::Mul (hn::Set (d, 7.0376836292e-2f), f), hn::Set (d, -1.1514610310e-1f));
    const auto p23 = hn::Add (hn::Mul (hn::Set (d, 1.1676998740e-1f), f), hn::Set (d, -1.2420140846e-1f));
    const auto p45 = hn::Add (hn::Mul (hn::Set (d, 1.4249322787e-1f), f), hn::Set (d, -1.6668057665e-1f));
    const auto p67 = hn::Add (hn::Mul (hn::Set (d, 2.0000714765e-1f), f), hn::Set (d, -2.4999993993e-1f));
    const auto p03 = hn::Add (hn::Mul (p01, z), p23);
    const auto p47 = hn::Add (hn::Mul (p45, z), p67);
    auto y = hn::Add (hn::Mul (hn::Add (hn::Mul (p03, z2), p47), f), hn::Set (d, 3.3333331174e-1f));
    y = hn::Mul (hn::Mul (y, f), z);
    y = hn::Add (y, hn::Mul (e, hn::Set (d, -2.12194440e-4f)));
    y = hn::Sub (y, hn::Mul (z, hn::Set (d, 0.5f)));
    return hn::Add (hn::Add (f, y), hn::Mul (e, hn::Set (d, 0.693359375f)));
}

template <class D>
HWY_INLINE void QuantiseVector (D d, const CompandedLevels& table, float* values)
{
    const hn::RebindToSigned<D> di;
    const auto v = hn::LoadU (d, values);
    const auto u = hn::Add (hn::Set (d, 1.0f), hn::Mul (hn::Set (d, companding::muLaw), hn::Abs (v)));
    const auto scaled = hn::Mul (hn::Mul (LogOfAtLeastOne (d, u), hn::Set (d, companding::oneOverLn256)),
                                 hn::Set (d, table.levels));
    const auto whole = hn::ConvertTo (di, scaled);
    const auto rest = hn::Sub (scaled, hn::ConvertTo (d, whole));
    const auto half = hn::Set (d, 0.5f);
    const auto roundsUp = hn::RebindMask (di, hn::Ge (rest, half));
    // Clamped so that a lane about to be computed again (a NaN among them) still reads inside the table.
    const auto index = hn::Min (hn::Max (hn::Sub (whole, hn::VecFromMask (di, roundsUp)), hn::Zero (di)),
                                hn::Set (di, (int32_t) table.levels));
    const auto level = hn::GatherIndex (d, table.decoded, index);
    const auto negative = hn::And (hn::Lt (v, hn::Zero (d)), hn::RebindMask (d, hn::Gt (index, hn::Zero (di))));
    hn::StoreU (hn::IfThenElse (negative, hn::Neg (level), level), d, values);
    // A NaN's distance compares false, so it is computed again too.
    const auto margin = hn::Set (d, table.levels * tieMarginPerLevel);
    if (! hn::AllTrue (d, hn::Ge (hn::Abs (hn::Sub (rest, half)), margin)))
        for (size_t lane = 0; lane < hn::Lanes (d); ++lane)
            values[lane] = quantiseCompanded (table, hn::ExtractLane (v, lane));
}

void QuantiseCompandedSamples (const CompandedLevels& table, float* values, int n)
{
    const hn::ScalableTag<float> d;
    const int width = (int) hn::Lanes (d);
    int i = 0;
    for (; i + width <= n; i += width)
        QuantiseVector (d, table, values + i);
    if (i < n)
    {
        // The last few values as one more vector, padded.
        HWY_ALIGN float last[HWY_MAX_BYTES / sizeof (float)] = {};
        std::copy (values + i, values + n, last);
        QuantiseVector (d, table, last);
        std::copy (last, last + (n - i), values + i);
    }
}
} // namespace HWY_NAMESPACE
} // namespace qv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qv
{
float decodeCompandedLevel (float index, float levelStep) noexcept
{
    const float r = index * levelStep;
    return (r < 0.0f ? -1.0f : 1.0f) * (std::exp (std::abs (r) * companding::ln256) - 1.0f) / companding::muLaw;
}

float quantiseCompanded (const CompandedLevels& table, float value) noexcept
{
    // The sign only negates the companded value and rounding half away from zero is symmetric,
    // so the magnitude is rounded alone, without branches on the sign or the fraction (both as
    // random as the signal).
    const float scaled = std::log (1.0f + companding::muLaw * std::abs (value)) * companding::oneOverLn256 * table.levels;
    const int whole = (int) scaled;
    // Clamped so that not even a NaN sample can read outside the table.
    const int top = (int) table.levels;
    int index = whole + (scaled - (float) whole >= 0.5f ? 1 : 0);
    index = index < 0 ? 0 : (index > top ? top : index);
    // Negated, a level decodes to its value negated, exactly; level 0 decodes as +0 either way.
    const auto negative = (uint32_t) (value < 0.0f && index > 0);
    uint32_t bits;
    std::memcpy (&bits, &table.decoded[index], sizeof (bits));
    bits ^= negative << 31;
    float q;
    std::memcpy (&q, &bits, sizeof (q));
    return q;
}

HWY_EXPORT (QuantiseCompandedSamples);

void quantiseCompandedSamples (const CompandedLevels& table, float* values, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (QuantiseCompandedSamples) (table, values, n);
}
} // namespace qv
#endif
