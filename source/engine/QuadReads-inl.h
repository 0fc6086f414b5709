// Reads of four neighbouring values in SIMD, for code compiled once per target by Highway's
// foreach_target (include it after hwy/foreach_target.h): four floats from each of many places,
// transposed, and the 4-point cubic over them with the same operations in the same order as
// cubicInterpolate, so every target rounds as the scalar form does (with -ffp-contract=off).
#if defined(QV_ENGINE_QUAD_READS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QV_ENGINE_QUAD_READS_INL_H_
#undef QV_ENGINE_QUAD_READS_INL_H_
#else
#define QV_ENGINE_QUAD_READS_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace qv
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** cubicInterpolate of every lane. */
template <class DF, class V = hn::Vec<DF>>
V Cubic (DF df, V t, V p0, V p1, V p2, V p3)
{
    const auto half = hn::Set (df, 0.5f);
    const auto c1 = hn::Mul (hn::Sub (p2, p0), half);
    const auto c2 = hn::Sub (hn::Add (hn::Sub (p0, hn::Mul (hn::Set (df, 2.5f), p1)), hn::Mul (hn::Set (df, 2.0f), p2)),
                             hn::Mul (half, p3));
    const auto c3 = hn::Add (hn::Mul (hn::Set (df, 1.5f), hn::Sub (p1, p2)), hn::Mul (hn::Sub (p3, p0), half));
    return hn::Add (hn::Mul (hn::Add (hn::Mul (hn::Add (hn::Mul (c3, t), c2), t), c1), t), p1);
}

#if HWY_TARGET != HWY_SCALAR
/** Whether the quad loads below serve this vector width. */
template <class DF>
constexpr bool hasQuadLoads (DF df)
{
    return hn::MaxLanes (df) == 4 || hn::MaxLanes (df) == 8 || hn::MaxLanes (df) == 16;
}

/** The four consecutive floats at at[j], for each lane j, transposed: p<k> holds the k-th float of
    every lane. Four-float loads and shuffles: far cheaper than gathers. */
template <class DF, class V = hn::Vec<DF>>
void LoadQuads (DF df, const float* const* at, V& p0, V& p1, V& p2, V& p3)
{
    const hn::Full128<float> d4;
    V rows[4];
    if constexpr (hn::MaxLanes (df) == 4)
    {
        for (int k = 0; k < 4; ++k)
            rows[k] = hn::LoadU (d4, at[k]);
    }
    else if constexpr (hn::MaxLanes (df) == 8)
    {
        for (int k = 0; k < 4; ++k)
            rows[k] = hn::Combine (df, hn::LoadU (d4, at[k + 4]), hn::LoadU (d4, at[k]));
    }
    else
    {
        const hn::Half<DF> d8;
        for (int k = 0; k < 4; ++k)
            rows[k] = hn::Combine (df, hn::Combine (d8, hn::LoadU (d4, at[k + 12]), hn::LoadU (d4, at[k + 8])),
                                   hn::Combine (d8, hn::LoadU (d4, at[k + 4]), hn::LoadU (d4, at[k])));
    }
    // Within each block of four lanes, rows[k] holds the quad of lane k of that block.
    const hn::Repartition<double, DF> dd;
    const auto t0 = hn::BitCast (dd, hn::InterleaveLower (df, rows[0], rows[1]));
    const auto t1 = hn::BitCast (dd, hn::InterleaveLower (df, rows[2], rows[3]));
    const auto t2 = hn::BitCast (dd, hn::InterleaveUpper (df, rows[0], rows[1]));
    const auto t3 = hn::BitCast (dd, hn::InterleaveUpper (df, rows[2], rows[3]));
    p0 = hn::BitCast (df, hn::InterleaveLower (dd, t0, t1));
    p1 = hn::BitCast (df, hn::InterleaveUpper (dd, t0, t1));
    p2 = hn::BitCast (df, hn::InterleaveLower (dd, t2, t3));
    p3 = hn::BitCast (df, hn::InterleaveUpper (dd, t2, t3));
}
#endif
} // namespace HWY_NAMESPACE
} // namespace qv
HWY_AFTER_NAMESPACE();

#endif
