// Compiled once per SIMD target by Highway's foreach_target; the dispatch at the end picks one at
// run time. Built with -ffp-contract=off, so the SIMD arithmetic rounds as the scalar one does.
#include "engine/ShifterPreFilter.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/ShifterPreFilter.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace qv
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

constexpr int maxSamples = 64;
constexpr int maxWidth = HWY_MAX_BYTES / sizeof (float);

/** One vector's worth of channels: each is a recurrence of its own, so side by side the chain of
    one sample's five updates is shared by all of them. */
void PreFilterGroup (PreFilterChannel* channels, int count, int n)
{
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype (d)> di;
    const int width = (int) hn::Lanes (d);

    // The channels' samples side by side: sample i of lane l at x[i * width + l].
    HWY_ALIGN float x[maxSamples * maxWidth] = {};
    HWY_ALIGN float lanes[10][maxWidth] = {};
    HWY_ALIGN int32_t change[maxWidth] = {};
    for (int l = 0; l < count; ++l)
    {
        const auto& c = channels[l];
        for (int i = 0; i < n; ++i)
            x[i * width + l] = c.input[i];
        for (int k = 0; k < 5; ++k)
            lanes[k][l] = c.state[k];
        lanes[5][l] = c.blendCoef;
        lanes[6][l] = c.target[0];
        lanes[7][l] = c.target[1];
        lanes[8][l] = c.coef[0];
        lanes[9][l] = c.coef[1];
        change[l] = c.change;
    }
    for (int l = count; l < width; ++l)
        change[l] = n;

    auto blend = hn::Load (d, lanes[0]), s1 = hn::Load (d, lanes[1]), s2 = hn::Load (d, lanes[2]);
    auto s3 = hn::Load (d, lanes[3]), s4 = hn::Load (d, lanes[4]);
    const auto blendCoef = hn::Load (d, lanes[5]);
    const auto target0 = hn::Load (d, lanes[6]), target1 = hn::Load (d, lanes[7]);
    const auto coef0 = hn::Load (d, lanes[8]), coef1 = hn::Load (d, lanes[9]);
    const auto changeAt = hn::Load (di, change);
    for (int i = 0; i < n; ++i)
    {
        const auto changed = hn::RebindMask (d, hn::Gt (hn::Set (di, i + 1), changeAt)); // i >= change
        const auto target = hn::IfThenElse (changed, target1, target0);
        const auto coef = hn::IfThenElse (changed, coef1, coef0);
        float* at = x + i * width;
        const auto in = hn::Load (d, at);
        blend = hn::Add (blend, hn::Mul (hn::Sub (target, blend), blendCoef));
        s1 = hn::Add (s1, hn::Mul (hn::Sub (in, s1), coef));
        s2 = hn::Add (s2, hn::Mul (hn::Sub (s1, s2), coef));
        s3 = hn::Add (s3, hn::Mul (hn::Sub (s2, s3), coef));
        s4 = hn::Add (s4, hn::Mul (hn::Sub (s3, s4), coef));
        hn::Store (hn::Add (in, hn::Mul (hn::Sub (s4, in), blend)), d, at);
    }
    hn::Store (blend, d, lanes[0]);
    hn::Store (s1, d, lanes[1]);
    hn::Store (s2, d, lanes[2]);
    hn::Store (s3, d, lanes[3]);
    hn::Store (s4, d, lanes[4]);

    for (int l = 0; l < count; ++l)
    {
        auto& c = channels[l];
        for (int k = 0; k < 5; ++k)
            c.state[k] = lanes[k][l];
        int w = c.write;
        for (int i = 0; i < n; ++i)
        {
            c.line[w] = x[i * width + l];
            w = w + 1 == c.lineSize ? 0 : w + 1;
        }
        c.write = w;
    }
}

void PreFilterChannels (PreFilterChannel* channels, int numChannels, int n)
{
    const int width = (int) hn::Lanes (hn::ScalableTag<float>());
    for (int first = 0; first < numChannels; first += width)
        PreFilterGroup (channels + first, std::min (width, numChannels - first), n);
}
} // namespace HWY_NAMESPACE
} // namespace qv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qv
{
HWY_EXPORT (PreFilterChannels);

void preFilterChannels (PreFilterChannel* channels, int numChannels, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (PreFilterChannels) (channels, numChannels, n);
}
} // namespace qv
#endif
