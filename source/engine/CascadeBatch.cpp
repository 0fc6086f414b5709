// Compiled once per SIMD target by Highway's foreach_target; the dispatch at the end picks one at
// run time. Built with -ffp-contract=off: the AVX2 and AVX-512 targets allow FMA, and a fused
// multiply-add would round differently from the one-value-at-a-time cascade.
#include "engine/CascadeBatch.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/CascadeBatch.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "engine/QuadReads-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qv
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

constexpr int numSections = CascadeBatch::numSections;
constexpr int groupWidth = CascadeBatch::groupWidth;
using D = hn::CappedTag<double, groupWidth>;
using DF = hn::Rebind<float, D>;
using V = hn::Vec<D>;

/** The lanes of one SIMD vector: their coefficients and states lane-interleaved, where they are,
    and how far they have run. */
struct VectorLanes
{
    HWY_ALIGN double b0[numSections][groupWidth];
    HWY_ALIGN double b1[numSections][groupWidth];
    HWY_ALIGN double b2[numSections][groupWidth];
    HWY_ALIGN double a1[numSections][groupWidth];
    HWY_ALIGN double a2[numSections][groupWidth];
    HWY_ALIGN double z1[numSections][groupWidth];
    HWY_ALIGN double z2[numSections][groupWidth];
    const CascadeBatch::Lane* lanes[groupWidth];
    float* output[groupWidth];
    int resetCursor[groupWidth];
    const float* input = nullptr; // step 0 of the vector's lanes in the interleaved storage
    int count = 0;                // lanes in use
    int lastStep = 0;             // where the longest of them ends
    bool b2IsB0 = true;           // in every section of every lane in use, as the low-pass design has it
};

void loadLanes (VectorLanes& v, const CascadeBatch::Lane* lanes, int count, int width, const float* input,
                float* spareRow, int firstStep)
{
    v.count = count;
    v.input = input;
    v.lastStep = firstStep;
    v.b2IsB0 = true;
    for (int j = 0; j < width; ++j)
    {
        const bool real = j < count;
        const auto* lane = real ? &lanes[j] : nullptr;
        v.lanes[j] = lane;
        v.output[j] = real ? lane->output : spareRow;
        v.resetCursor[j] = 0;
        if (real)
            v.lastStep = std::max (v.lastStep, lane->numSteps);
        for (int k = 0; k < numSections; ++k)
        {
            // Unused lanes pass their (stale) input through with no state.
            const AntiAliasCascade::Section s = real ? (*lane->sections)[(size_t) k] : AntiAliasCascade::Section {};
            v.b2IsB0 = v.b2IsB0 && (! real || s.b2 == s.b0);
            v.b0[k][j] = s.b0;
            v.b1[k][j] = s.b1;
            v.b2[k][j] = s.b2;
            v.a1[k][j] = s.a1;
            v.a2[k][j] = s.a2;
            v.z1[k][j] = real ? (*lane->z1)[(size_t) k] : 0.0;
            v.z2[k][j] = real ? (*lane->z2)[(size_t) k] : 0.0;
        }
    }
}

void zeroStates (VectorLanes& v, int j)
{
    for (int k = 0; k < numSections; ++k)
    {
        v.z1[k][j] = 0.0;
        v.z2[k][j] = 0.0;
    }
}

void storeStates (const VectorLanes& v, int j)
{
    for (int k = 0; k < numSections; ++k)
    {
        (*v.lanes[j]->z1)[(size_t) k] = v.z1[k][j];
        (*v.lanes[j]->z2)[(size_t) k] = v.z2[k][j];
    }
}

/** Resets and ends that fall on `step`; returns the next step at which one of the vector's lanes
    has one (at most its last step). */
int applyEventsAt (VectorLanes& v, int step)
{
    int next = v.lastStep;
    for (int j = 0; j < v.count; ++j)
    {
        const auto& lane = *v.lanes[j];
        auto& cursor = v.resetCursor[j];
        while (cursor < lane.numResets && lane.resets[cursor] <= step)
        {
            zeroStates (v, j);
            ++cursor;
        }
        if (lane.numSteps == step)
        {
            storeStates (v, j);
            // The lane computes on (on stale input) until its neighbours end: from no state, so
            // it cannot drift into denormals.
            zeroStates (v, j);
        }
        if (cursor < lane.numResets)
            next = std::min (next, lane.resets[cursor]);
        if (lane.numSteps > step)
            next = std::min (next, lane.numSteps);
    }
    return next;
}

/** A vector's section states while it steps, and what each section takes in the coming turn of
    the wavefront (see runSteps). */
template <bool b2IsB0>
struct Wavefront
{
    static constexpr auto sections = (size_t) numSections;
    const VectorLanes& c;
    V z1[sections], z2[sections];
    V input[sections];

    /** Step s of section k. */
    template <int k>
    HWY_INLINE void section (int s)
    {
        const D d;
        const DF df;
        const V x = k == 0 ? hn::PromoteTo (d, hn::LoadU (df, c.input + (size_t) s * groupWidth)) : input[k];
        const V b0x = hn::Mul (hn::Load (d, c.b0[k]), x);
        const V y = hn::Add (b0x, z1[k]);
        z1[k] = hn::Add (hn::Sub (hn::Mul (hn::Load (d, c.b1[k]), x), hn::Mul (hn::Load (d, c.a1[k]), y)), z2[k]);
        const V b2x = b2IsB0 ? b0x : hn::Mul (hn::Load (d, c.b2[k]), x);
        z2[k] = hn::Sub (b2x, hn::Mul (hn::Load (d, c.a2[k]), y));
        if constexpr (k + 1 < numSections)
        {
            input[k + 1] = y;
        }
        else
        {
            // Each lane's output goes to its own row, where the reads find a frame and the three
            // after it side by side.
            HWY_ALIGN float out[groupWidth];
            hn::Store (hn::DemoteTo (df, y), df, out);
            for (size_t j = 0; j < hn::Lanes (d); ++j)
                c.output[j][s] = out[j];
        }
    }

    /** One turn: section k takes step s - k, the last section first, so that each takes its
        input before the one ahead of it replaces it. On the edges of [from, to) only the
        sections whose step lies inside run. */
    template <bool edge, int k = numSections - 1>
    HWY_INLINE void turn (int s, int from, int to)
    {
        if (! edge || (s - k >= from && s - k < to))
            section<k> (s - k);
        if constexpr (k > 0)
            turn<edge, k - 1> (s, from, to);
    }
};

/** Steps [from, to) of a vector, from and back to its states. Each step runs through the six
    sections in order, but the loop runs them as a wavefront: in one turn section k takes step
    s - k, whose input section k - 1 made in the turn before. So the sections of a turn do not
    wait for each other, and the latency of the chain through all six no longer paces the steps;
    each value still passes through the same operations in the same order. One vector at a time
    keeps the states in registers (two side by side would not fit). Where b2 equals b0, b2·x is
    b0·x: one product fewer, the same value. */
template <bool b2IsB0>
void runSteps (VectorLanes& v, int from, int to)
{
    const D d;
    Wavefront<b2IsB0> w { v, {}, {}, {} };
    for (int k = 0; k < numSections; ++k)
    {
        w.z1[k] = hn::Load (d, v.z1[k]);
        w.z2[k] = hn::Load (d, v.z2[k]);
        w.input[k] = hn::Zero (d);
    }

    const int filled = std::min (from + numSections - 1, to);
    int s = from;
    for (; s < filled; ++s)
        w.template turn<true> (s, from, to);
    for (; s < to; ++s)
        w.template turn<false> (s, from, to);
    for (; s < to + numSections - 1; ++s)
        w.template turn<true> (s, from, to);

    for (int k = 0; k < numSections; ++k)
    {
        hn::Store (w.z1[k], d, v.z1[k]);
        hn::Store (w.z2[k], d, v.z2[k]);
    }
}

/** A vector from firstStep until it has run its lanes. */
void processVector (VectorLanes& v, int firstStep)
{
    int step = firstStep;
    int next = applyEventsAt (v, step);
    while (step < v.lastStep)
    {
        if (v.b2IsB0)
            runSteps<true> (v, step, next);
        else
            runSteps<false> (v, step, next);
        step = next;
        next = applyEventsAt (v, step);
    }
}

void ProcessLanes (const CascadeBatch::Lane* lanes, int numLanes, float* storage, int maxSteps, int firstStep,
                   float* spareRow)
{
    const int width = (int) hn::Lanes (D());
    // Lanes come longest first, so the lanes of a vector run about as long as each other.
    for (int first = 0; first < numLanes; first += width)
    {
        VectorLanes v;
        float* input = storage + (size_t) (first / groupWidth) * (size_t) maxSteps * groupWidth + first % groupWidth;
        loadLanes (v, lanes + first, std::min (width, numLanes - first), width, input, spareRow, firstStep);
        processVector (v, firstStep);
    }
}

void FillInputs (const CascadeBatch::Run* runs, int numLanes, float* storage, int maxSteps)
{
    const auto inputOf = [storage, maxSteps] (int lane) {
        return storage + (size_t) (lane / groupWidth) * (size_t) maxSteps * groupWidth + lane % groupWidth;
    };
    int first = 0;
#if HWY_TARGET != HWY_SCALAR
    // Four lanes side by side in the storage take four steps of each at once: four loads of four
    // values and a transpose, instead of sixteen single stores.
    const hn::Full128<float> d4;
    for (; first + 4 <= numLanes; first += 4)
    {
        const auto& r0 = runs[first];
        int common = r0.count;
        bool aligned = true;
        for (int k = 1; k < 4; ++k)
        {
            common = std::min (common, runs[first + k].count);
            aligned = aligned && runs[first + k].firstStep == r0.firstStep;
        }
        int done = 0;
        if (aligned)
        {
            float* into = inputOf (first) + (size_t) r0.firstStep * groupWidth;
            for (; done + 4 <= common; done += 4, into += 4 * groupWidth)
            {
                const float* at[4] = { runs[first].values + done, runs[first + 1].values + done,
                                       runs[first + 2].values + done, runs[first + 3].values + done };
                hn::Vec<decltype (d4)> s0, s1, s2, s3;
                LoadQuads (d4, at, s0, s1, s2, s3);
                hn::StoreU (s0, d4, into);
                hn::StoreU (s1, d4, into + groupWidth);
                hn::StoreU (s2, d4, into + 2 * groupWidth);
                hn::StoreU (s3, d4, into + 3 * groupWidth);
            }
        }
        for (int k = 0; k < 4; ++k)
        {
            const auto& r = runs[first + k];
            float* lane = inputOf (first + k);
            for (int s = done; s < r.count; ++s)
                lane[(size_t) (r.firstStep + s) * groupWidth] = r.values[s];
        }
    }
#endif
    for (; first < numLanes; ++first)
    {
        const auto& r = runs[first];
        float* lane = inputOf (first);
        for (int s = 0; s < r.count; ++s)
            lane[(size_t) (r.firstStep + s) * groupWidth] = r.values[s];
    }
}

const char* ChosenTargetName()
{
    return hwy::TargetName (HWY_TARGET);
}
} // namespace HWY_NAMESPACE
} // namespace qv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qv
{
HWY_EXPORT (ProcessLanes);
HWY_EXPORT (FillInputs);
HWY_EXPORT (ChosenTargetName);

void CascadeBatch::prepare (int newMaxLanes, int newMaxSteps)
{
    maxLanes = newMaxLanes;
    maxSteps = newMaxSteps;
    const int groups = (maxLanes + groupWidth - 1) / groupWidth;
    storage.assign ((size_t) groups * (size_t) maxSteps * groupWidth, 0.0f);
    spareRow.assign ((size_t) maxSteps, 0.0f);
}

void CascadeBatch::process (const Lane* lanes, int numLanes, int firstStep) noexcept
{
    HWY_DYNAMIC_DISPATCH (ProcessLanes)
    (lanes, std::min (numLanes, maxLanes), storage.data(), maxSteps, firstStep, spareRow.data());
}

void CascadeBatch::fillInputs (const Run* runs, int numLanes) noexcept
{
    HWY_DYNAMIC_DISPATCH (FillInputs) (runs, std::min (numLanes, maxLanes), storage.data(), maxSteps);
}

const char* CascadeBatch::targetName()
{
    return HWY_DYNAMIC_DISPATCH (ChosenTargetName)();
}
} // namespace qv
#endif
