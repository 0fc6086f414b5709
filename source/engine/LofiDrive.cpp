// Compiled once per SIMD target by Highway's foreach_target; the dispatch at the end picks one at
// run time. Built with -ffp-contract=off and written with plain multiplies and adds, so every
// target computes the same values.
#include "engine/LofiDrive.h"

#include <algorithm>
#include <cmath>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/LofiDrive.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace qv
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** e^-2a for a >= 0 (no lower than the smallest normal float): Cody-Waite reduction by ln 2 and
    the minimax polynomial on the remainder, about one ulp. The polynomial is summed in pairs
    (Estrin's scheme) and -2a is formed beside its quotient by ln 2, which shortens the chain of
    dependent steps: the drive waits on that chain more than on its arithmetic. */
template <class D, class V = hn::Vec<D>>
HWY_INLINE V ExpOfMinusTwice (D d, V a)
{
    const hn::RebindToSigned<D> di;
    a = hn::Min (a, hn::Set (d, 87.33654f * 0.5f));
    // Adding 1.5 * 2^23 rounds -2a / ln 2 to the nearest whole number (ties to even) and leaves it
    // in the low bits, from where it goes straight into the exponent of the scale.
    const auto shifter = hn::Set (d, 12582912.0f);
    const auto shifted = hn::Add (hn::Mul (a, hn::Set (d, -2.0f * 1.44269504088896341f)), shifter);
    const auto n = hn::Sub (shifted, shifter);
    auto r = hn::Sub (hn::Mul (a, hn::Set (d, -2.0f)), hn::Mul (n, hn::Set (d, 0.693359375f)));
    r = hn::Sub (r, hn::Mul (n, hn::Set (d, -2.12194440e-4f)));
    const auto r2 = hn::Mul (r, r);
    const auto p01 = hn::Add (hn::Mul (hn::Set (d, 1.9875691500e-4f), r), hn::Set (d, 1.3981999507e-3f));
    const auto p23 = hn::Add (hn::Mul (hn::Set (d, 8.3334519073e-3f), r), hn::Set (d, 4.1665795894e-2f));
    const auto p45 = hn::Add (hn::Mul (hn::Set (d, 1.6666665459e-1f), r), hn::Set (d, 5.0000001201e-1f));
    auto y = hn::Add (hn::Mul (hn::Add (hn::Mul (p01, r2), p23), r2), p45);
    y = hn::Add (hn::Add (hn::Mul (y, r2), r), hn::Set (d, 1.0f));
    const auto biased = hn::Add (hn::BitCast (di, shifted), hn::Set (di, 127 - 0x4B400000));
    return hn::Mul (y, hn::BitCast (d, hn::ShiftLeft<23> (biased)));
}

/** tanh in float: the odd Taylor series below 0.1, whose next term is below float precision
    there, else (1 - e) / (1 + e) with e = exp (-2|x|), free of cancellation above 0.1. */
template <class D, class V = hn::Vec<D>>
HWY_INLINE V Tanh (D d, V x)
{
    const auto a = hn::Abs (x);
    const auto e = ExpOfMinusTwice (d, a);
    const auto one = hn::Set (d, 1.0f);
    const auto t = hn::Div (hn::Sub (one, e), hn::Add (one, e));
    const auto large = hn::CopySignToAbs (t, x);
    const auto small = hn::Lt (a, hn::Set (d, 0.1f));
    // Loud vectors have no lane for the series.
    if (hn::AllFalse (d, small))
        return large;
    const auto x2 = hn::Mul (x, x);
    auto series = hn::Add (hn::Set (d, 2.0f / 15.0f), hn::Mul (x2, hn::Set (d, -17.0f / 315.0f)));
    series = hn::Add (hn::Set (d, -1.0f / 3.0f), hn::Mul (x2, series));
    series = hn::Mul (x, hn::Add (hn::Set (d, 1.0f), hn::Mul (x2, series)));
    return hn::IfThenElse (small, series, large);
}

/** The drive of a chunk of whole vectors, stage after stage: a sample's three tanh follow one
    another, but each stage's vectors are independent of each other, so they overlap. */
template <class D>
void DriveChunk (D d, const DriveCurve& c, float* data, int n)
{
    const int width = (int) hn::Lanes (d);
    HWY_ALIGN float y[64];
    const auto k = hn::Set (d, c.k);
    for (int i = 0; i < n; i += width)
        hn::Store (Tanh (d, hn::Mul (k, hn::LoadU (d, data + i))), d, y + i);
    if (c.asymmetric)
    {
        // The positive half is pushed harder than the negative one.
        const auto lift0 = hn::Set (d, c.lift[0]), lift1 = hn::Set (d, c.lift[1]);
        const auto norm0 = hn::Set (d, c.liftNorm[0]), norm1 = hn::Set (d, c.liftNorm[1]);
        for (int i = 0; i < n; i += width)
        {
            const auto v = hn::Load (d, y + i);
            const auto positive = hn::Gt (v, hn::Zero (d));
            const auto lifted = Tanh (d, hn::Mul (hn::IfThenElse (positive, lift1, lift0), v));
            hn::Store (hn::Mul (lifted, hn::IfThenElse (positive, norm1, norm0)), d, y + i);
        }
    }
    if (c.extra)
    {
        const auto bias = hn::Set (d, c.bias), g = hn::Set (d, c.g), t0 = hn::Set (d, c.t0);
        const auto scale = hn::Set (d, c.extraScale), amount = hn::Set (d, c.extraAmount);
        for (int i = 0; i < n; i += width)
        {
            const auto v = hn::Load (d, y + i);
            const auto t1 = Tanh (d, hn::Mul (hn::Add (v, bias), g));
            hn::Store (hn::Add (v, hn::Mul (hn::Sub (hn::Mul (hn::Sub (t1, t0), scale), v), amount)), d, y + i);
        }
    }
    const auto norm = hn::Set (d, c.norm), wet = hn::Set (d, c.wet);
    for (int i = 0; i < n; i += width)
    {
        const auto x = hn::LoadU (d, data + i);
        hn::StoreU (hn::Add (hn::Mul (hn::Sub (hn::Mul (hn::Load (d, y + i), norm), x), wet), x), d, data + i);
    }
}

void DriveSamples (const DriveCurve& curve, float* data, int n)
{
    const hn::ScalableTag<float> d;
    const int width = (int) hn::Lanes (d);
    const int chunk = 64 / width * width;
    int i = 0;
    for (; i + chunk <= n; i += chunk)
        DriveChunk (d, curve, data + i, chunk);
    if (const int whole = (n - i) / width * width; whole > 0)
    {
        DriveChunk (d, curve, data + i, whole);
        i += whole;
    }
    if (i < n)
    {
        // The last few samples as one more vector, padded.
        HWY_ALIGN float last[HWY_MAX_BYTES / sizeof (float)] = {};
        std::copy (data + i, data + n, last);
        DriveChunk (d, curve, last, width);
        std::copy (last, last + (n - i), data + i);
    }
}
} // namespace HWY_NAMESPACE
} // namespace qv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qv
{
DriveCurve makeDriveCurve (float d) noexcept
{
    DriveCurve curve;
    curve.k = 7.0f * d + 1.0f;
    curve.norm = 1.0f / std::tanh (curve.k);
    curve.wet = std::min (20.0f * d, 1.0f);

    // Asymmetric stage: the positive half is pushed harder than the negative one.
    curve.asymmetric = d > 0.001f;
    curve.lift[0] = 1.0f + 0.45f * d * 0.35f;
    curve.lift[1] = 1.0f + 0.45f * d;
    for (int side = 0; side < 2; ++side)
        curve.liftNorm[side] = 1.0f / std::tanh (curve.lift[side]);

    // Extra stage above 45 %: a biased tanh, re-centred and scaled back to unity slope at zero.
    curve.extra = d > 0.45f;
    const float e = (d - 0.45f) / 0.55f;
    curve.g = 2.6f * e + 1.0f;
    curve.bias = 0.24f * e;
    curve.t0 = std::tanh (curve.bias * curve.g);
    curve.extraScale = (1.0f - 0.3f * e) / ((1.0f - curve.t0 * curve.t0) * curve.g);
    curve.extraAmount = 0.9f * e;
    return curve;
}

HWY_EXPORT (DriveSamples);

void driveSamples (const DriveCurve& curve, float* data, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (DriveSamples) (curve, data, n);
}
} // namespace qv
#endif
