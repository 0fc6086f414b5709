// Compiled once per SIMD target by Highway's foreach_target; the dispatch at the end picks one at
// run time. Each filter step is a chain of seven dependent operations, which paces the filters;
// in one vector the four chains (two filters, two channels) share each operation's instruction,
// so the processor keeps up with the chain instead of with the instructions around it.
#include "engine/LofiFilterPair.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/LofiFilterPair.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace qv
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
bool FilterPairHighThenLow (const SvfCoefficients&, const SvfCoefficients&, SvfPairState, SvfPairState, float*, float*, int)
{
    return false;
}
#else
// Lanes: the high-pass of the left and the right channel, then the low-pass of each.
using Lanes = hn::FixedTag<float, 4>;
using Vector = hn::Vec<Lanes>;

/** The filters' coefficients and states, lane by lane. */
struct Wavefront
{
    Vector g, h, gPlusR2, s1, s2;

    /** One step of every lane, the scalar step term for term; yHP and yLP are every lane's
        outputs of both kinds (the high-pass lanes' and the low-pass lanes' own in the low and
        high half). */
    HWY_INLINE void step (Vector x, Vector& yHP, Vector& yLP)
    {
        yHP = hn::Mul (h, hn::Sub (hn::Sub (x, hn::Mul (s1, gPlusR2)), s2));
        const auto yBP = hn::Add (hn::Mul (yHP, g), s1);
        s1 = hn::Add (hn::Mul (yHP, g), yBP);
        yLP = hn::Add (hn::Mul (yBP, g), s2);
        s2 = hn::Add (hn::Mul (yBP, g), yLP);
    }

    /** A step of the lanes that mask picks; the others keep their states. */
    HWY_INLINE void stepOnly (hn::Mask<Lanes> mask, Vector x, Vector& yHP, Vector& yLP)
    {
        const auto oldS1 = s1, oldS2 = s2;
        step (x, yHP, yLP);
        s1 = hn::IfThenElse (mask, s1, oldS1);
        s2 = hn::IfThenElse (mask, s2, oldS2);
    }
};

HWY_INLINE Vector pairOf (Lanes d, float low, float high)
{
    return hn::InsertLane (hn::Set (d, low), 1, high);
}

bool FilterPairHighThenLow (const SvfCoefficients& hp, const SvfCoefficients& lp, SvfPairState high, SvfPairState low,
                            float* left, float* right, int n)
{
    if (n <= 0)
        return true;
    const Lanes d;
    const auto both = [d] (float forHigh, float forLow) {
        return hn::ConcatLowerLower (d, hn::Set (d, forLow), hn::Set (d, forHigh));
    };
    const auto states = [d] (const float* forHigh, const float* forLow) {
        return hn::ConcatLowerLower (d, pairOf (d, forLow[0], forLow[1]), pairOf (d, forHigh[0], forHigh[1]));
    };
    Wavefront w { both (hp.g, lp.g), both (hp.h, lp.h), both (hp.gPlusR2, lp.gPlusR2), states (high.s1, low.s1),
                  states (high.s2, low.s2) };
    const auto highLanes = hn::FirstN (d, 2);

    // The high-pass alone takes the first sample; then each step takes the next sample into the
    // high-pass and the high-pass's last output into the low-pass; the low-pass alone takes the
    // high-pass's output of the last sample.
    Vector yHP, yLP;
    w.stepOnly (highLanes, pairOf (d, left[0], right[0]), yHP, yLP);
    for (int i = 1; i < n; ++i)
    {
        w.step (hn::ConcatLowerLower (d, yHP, pairOf (d, left[i], right[i])), yHP, yLP);
        left[i - 1] = hn::ExtractLane (yLP, 2);
        right[i - 1] = hn::ExtractLane (yLP, 3);
    }
    w.stepOnly (hn::Not (highLanes), hn::ConcatLowerLower (d, yHP, hn::Zero (d)), yHP, yLP);
    left[n - 1] = hn::ExtractLane (yLP, 2);
    right[n - 1] = hn::ExtractLane (yLP, 3);

    HWY_ALIGN float s1[4], s2[4];
    hn::Store (w.s1, d, s1);
    hn::Store (w.s2, d, s2);
    for (int c = 0; c < 2; ++c)
    {
        high.s1[c] = s1[c];
        high.s2[c] = s2[c];
        low.s1[c] = s1[2 + c];
        low.s2[c] = s2[2 + c];
    }
    return true;
}
#endif
} // namespace HWY_NAMESPACE
} // namespace qv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qv
{
HWY_EXPORT (FilterPairHighThenLow);

bool filterPairHighThenLow (const SvfCoefficients& highPass, const SvfCoefficients& lowPass, SvfPairState highState,
                            SvfPairState lowState, float* left, float* right, int n) noexcept
{
    return HWY_DYNAMIC_DISPATCH (FilterPairHighThenLow) (highPass, lowPass, highState, lowState, left, right, n);
}
} // namespace qv
#endif
