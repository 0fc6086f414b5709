// Compiled once per SIMD target by Highway's foreach_target; the dispatch at the end picks one at
// run time. Built with -ffp-contract=off, so the SIMD arithmetic rounds as the scalar one does.
#include "engine/ShifterTaps.h"

#include "engine/CubicInterpolation.h"

#include <cstdint>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/ShifterTaps.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "engine/QuadReads-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qv
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// A tap's position lies within one buffer length behind the write slot, so one length added or
// taken away brings it into the buffer; one taken away again catches a position a hair below 0
// that rounds to exactly the buffer length when the length is added. Every position is finite:
// the sweep keeps its phase finite.

float ReadTap (const float* b, int size, float pos)
{
    const auto length = (float) size;
    if (pos < 0.0f)
        pos += length;
    if (pos >= length)
        pos -= length;
    const int i = (int) pos;
    const float t = pos - (float) i;
    const int before = i - 1 < 0 ? i - 1 + size : i - 1;
    const int after = i + 1 >= size ? i + 1 - size : i + 1;
    const int twoAfter = i + 2 >= size ? i + 2 - size : i + 2;
    return cubicInterpolate (t, b[before], b[i], b[after], b[twoAfter]);
}

float ReadSample (const ShifterTaps& s, int i)
{
    int w = s.firstWrite + i;
    if (w >= s.bufferSize)
        w -= s.bufferSize;
    const int dryIndex = w - s.baseDelay;
    const float dry = s.buffer[dryIndex < 0 ? dryIndex + s.bufferSize : dryIndex];
    const float wetAmount = s.wetAmount[i];
    if (bypassesShift (wetAmount))
        return dry;
    const float p = s.phase[i];
    const float gainB = s.gainB[i];
    float pA = p + 0.5f;
    if (pA >= 1.0f)
        pA -= 1.0f;
    const float delayA = s.window * pA + s.minDelay;
    const float delayB = s.window * p + s.minDelay;
    const float a = ReadTap (s.buffer, s.bufferSize, (float) w - delayA);
    const float b = ReadTap (s.buffer, s.bufferSize, (float) w - delayB);
    const float wet = b * gainB + a * (1.0f - gainB);
    return dry + s.mix * wetAmount * (wet - dry);
}

#if HWY_TARGET != HWY_SCALAR
/** The shift of one vector of samples in the common case, where neither the write slot, nor the
    dry read, nor any tap point wraps around the end of the delay line; false (nothing written)
    otherwise. */
template <class DF>
bool ReadUnwrapped (DF df, const ShifterTaps& s, int i, float* out)
{
    const hn::RebindToSigned<DF> di;
    constexpr int width = (int) hn::MaxLanes (df);
    const int w = s.firstWrite + i;
    const int dry = w - s.baseDelay;
    if (w + width > s.bufferSize || (dry < 0 && dry + width > 0))
        return false;
    const auto dryValues = hn::LoadU (df, s.buffer + (dry < 0 ? dry + s.bufferSize : dry));
    const auto wetAmount = hn::LoadU (df, s.wetAmount + i);
    const auto one = hn::Set (df, 1.0f);
    const auto bypassed = hn::Gt (hn::Sub (one, wetAmount), hn::Set (df, 0.999f));
    if (hn::AllTrue (df, bypassed))
    {
        hn::StoreU (dryValues, df, out + i);
        return true;
    }

    const auto p = hn::LoadU (df, s.phase + i);
    auto pA = hn::Add (p, hn::Set (df, 0.5f));
    pA = hn::IfThenElse (hn::Ge (pA, one), hn::Sub (pA, one), pA);
    const auto window = hn::Set (df, s.window), minDelay = hn::Set (df, s.minDelay);
    const auto at = hn::ConvertTo (df, hn::Iota (di, w));
    const auto length = hn::Set (df, (float) s.bufferSize);
    hn::Vec<DF> t[2];
    HWY_ALIGN int32_t first[2][width];
    const hn::Vec<DF> delays[2] = { hn::Add (hn::Mul (window, pA), minDelay), hn::Add (hn::Mul (window, p), minDelay) };
    for (int k = 0; k < 2; ++k)
    {
        auto pos = hn::Sub (at, delays[k]);
        pos = hn::IfThenElse (hn::Lt (pos, hn::Zero (df)), hn::Add (pos, length), pos);
        pos = hn::IfThenElse (hn::Ge (pos, length), hn::Sub (pos, length), pos);
        const auto whole = hn::ConvertTo (di, pos);
        t[k] = hn::Sub (pos, hn::ConvertTo (df, whole));
        const auto before = hn::Sub (whole, hn::Set (di, 1));
        if (! hn::AllFalse (di, hn::Lt (before, hn::Zero (di)))
            || ! hn::AllFalse (di, hn::Gt (hn::Add (whole, hn::Set (di, 2)), hn::Set (di, s.bufferSize - 1))))
            return false;
        hn::Store (before, di, first[k]);
    }

    hn::Vec<DF> tap[2];
    for (int j = 0; j < 2; ++j)
    {
        const float* points[width];
        for (int lane = 0; lane < width; ++lane)
            points[lane] = s.buffer + first[j][lane];
        hn::Vec<DF> p0, p1, p2, p3;
        LoadQuads (df, points, p0, p1, p2, p3);
        tap[j] = Cubic (df, t[j], p0, p1, p2, p3);
    }
    const auto gainB = hn::LoadU (df, s.gainB + i);
    const auto wet = hn::Add (hn::Mul (tap[1], gainB), hn::Mul (tap[0], hn::Sub (one, gainB)));
    const auto shifted = hn::Add (dryValues, hn::Mul (hn::Mul (hn::Set (df, s.mix), wetAmount), hn::Sub (wet, dryValues)));
    hn::StoreU (hn::IfThenElse (bypassed, dryValues, shifted), df, out + i);
    return true;
}
#endif

void ReadShifterTaps (const ShifterTaps& s, float* out, int n)
{
    int i = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<float> df;
    if constexpr (hasQuadLoads (df))
    {
        constexpr int width = (int) hn::MaxLanes (df);
        for (; i + width <= n; i += width)
            if (! ReadUnwrapped (df, s, i, out))
                for (int k = i; k < i + width; ++k)
                    out[k] = ReadSample (s, k);
    }
#endif
    for (; i < n; ++i)
        out[i] = ReadSample (s, i);
}
} // namespace HWY_NAMESPACE
} // namespace qv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qv
{
HWY_EXPORT (ReadShifterTaps);

void readShifterTaps (const ShifterTaps& taps, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (ReadShifterTaps) (taps, out, n);
}
} // namespace qv
#endif
