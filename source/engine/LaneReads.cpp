// Compiled once per SIMD target by Highway's foreach_target; the dispatch at the end picks one at
// run time. Built with -ffp-contract=off, so the SIMD arithmetic rounds as the scalar one does.
#include "engine/LaneReads.h"

#include "engine/CubicInterpolation.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/LaneReads.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "engine/QuadReads-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qv
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

void InterpolateRow (const float* row, const int* readAt, const float* t, int count, float* out)
{
    int i = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<float> df;
    if constexpr (hasQuadLoads (df))
    {
        constexpr int width = (int) hn::MaxLanes (df);
        for (; i + width <= count; i += width)
        {
            const float* at[width];
            for (int j = 0; j < width; ++j)
                at[j] = row + readAt[i + j];
            hn::Vec<decltype (df)> p0, p1, p2, p3;
            LoadQuads (df, at, p0, p1, p2, p3);
            hn::StoreU (Cubic (df, hn::LoadU (df, t + i), p0, p1, p2, p3), df, out + i);
        }
    }
#endif
    for (; i < count; ++i)
    {
        const float* p = row + readAt[i];
        out[i] = cubicInterpolate (t[i], p[0], p[1], p[2], p[3]);
    }
}
} // namespace HWY_NAMESPACE
} // namespace qv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qv
{
HWY_EXPORT (InterpolateRow);

void interpolateRow (const float* row, const int* readAt, const float* t, int count, float* out) noexcept
{
    HWY_DYNAMIC_DISPATCH (InterpolateRow) (row, readAt, t, count, out);
}
} // namespace qv
#endif
