// Compiled once per SIMD target by Highway's foreach_target; the dispatch at the end picks one at
// run time. Built with -ffp-contract=off, so the SIMD arithmetic rounds as the scalar one does.
#include "engine/LaneReads.h"

#include "engine/CubicInterpolation.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/LaneReads.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace qv
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

void InterpolateLane (const float* lane, int stride, const int* readAt, const float* t, int count, float* out)
{
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype (df)> di;
    const int width = (int) hn::Lanes (df);
    const auto step = hn::Set (di, stride);
    const auto half = hn::Set (df, 0.5f), oneAndHalf = hn::Set (df, 1.5f);
    const auto two = hn::Set (df, 2.0f), twoAndHalf = hn::Set (df, 2.5f);
    int i = 0;
    for (; i + width <= count; i += width)
    {
        // The same operations in the same order as cubicInterpolate.
        const auto at = hn::Mul (hn::LoadU (di, readAt + i), step);
        const auto p0 = hn::GatherIndex (df, lane, at);
        const auto p1 = hn::GatherIndex (df, lane, hn::Add (at, step));
        const auto p2 = hn::GatherIndex (df, lane, hn::Add (at, hn::Add (step, step)));
        const auto p3 = hn::GatherIndex (df, lane, hn::Add (at, hn::Add (step, hn::Add (step, step))));
        const auto c1 = hn::Mul (hn::Sub (p2, p0), half);
        const auto c2 = hn::Sub (hn::Add (hn::Sub (p0, hn::Mul (twoAndHalf, p1)), hn::Mul (two, p2)), hn::Mul (half, p3));
        const auto c3 = hn::Add (hn::Mul (oneAndHalf, hn::Sub (p1, p2)), hn::Mul (hn::Sub (p3, p0), half));
        const auto x = hn::LoadU (df, t + i);
        hn::StoreU (hn::Add (hn::Mul (hn::Add (hn::Mul (hn::Add (hn::Mul (c3, x), c2), x), c1), x), p1), df, out + i);
    }
    for (; i < count; ++i)
    {
        const float* p = lane + (size_t) readAt[i] * (size_t) stride;
        out[i] = cubicInterpolate (t[i], p[0], p[stride], p[2 * stride], p[3 * stride]);
    }
}
} // namespace HWY_NAMESPACE
} // namespace qv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qv
{
HWY_EXPORT (InterpolateLane);

void interpolateLane (const float* lane, int stride, const int* readAt, const float* t, int count, float* out) noexcept
{
    HWY_DYNAMIC_DISPATCH (InterpolateLane) (lane, stride, readAt, t, count, out);
}
} // namespace qv
#endif
