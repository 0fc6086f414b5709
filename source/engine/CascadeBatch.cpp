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

/** Steps [from, to) of one or two vectors, from and back to their states. Two step side by side:
    their recurrences are independent, so the one's arithmetic fills the latency of the other's
    chain through the six sections. Where b2 equals b0, b2·x is b0·x: one product fewer, the
    same value. */
template <int numVectors, bool b2IsB0>
void runSteps (VectorLanes* const* vs, int from, int to)
{
    const D d;
    const DF df;
    const size_t width = hn::Lanes (d);
    // The states live in registers through the loop; the coefficients are read where they lie.
    constexpr auto vectors = (size_t) numVectors, sections = (size_t) numSections;
    V z1[vectors][sections], z2[vectors][sections];
    for (int v = 0; v < numVectors; ++v)
        for (int k = 0; k < numSections; ++k)
        {
            z1[v][k] = hn::Load (d, vs[v]->z1[k]);
            z2[v][k] = hn::Load (d, vs[v]->z2[k]);
        }

    for (int s = from; s < to; ++s)
    {
        const size_t at = (size_t) s * groupWidth;
        V x[vectors];
        for (int v = 0; v < numVectors; ++v)
            x[v] = hn::PromoteTo (d, hn::LoadU (df, vs[v]->input + at));
        for (int k = 0; k < numSections; ++k)
            for (int v = 0; v < numVectors; ++v)
            {
                const auto& c = *vs[v];
                const V b0x = hn::Mul (hn::Load (d, c.b0[k]), x[v]);
                const V y = hn::Add (b0x, z1[v][k]);
                z1[v][k] = hn::Add (hn::Sub (hn::Mul (hn::Load (d, c.b1[k]), x[v]), hn::Mul (hn::Load (d, c.a1[k]), y)),
                                    z2[v][k]);
                const V b2x = b2IsB0 ? b0x : hn::Mul (hn::Load (d, c.b2[k]), x[v]);
                z2[v][k] = hn::Sub (b2x, hn::Mul (hn::Load (d, c.a2[k]), y));
                x[v] = y;
            }
        // Each lane's output goes to its own row, where the reads find a frame and the three
        // after it side by side.
        for (int v = 0; v < numVectors; ++v)
        {
            HWY_ALIGN float out[groupWidth];
            hn::Store (hn::DemoteTo (df, x[v]), df, out);
            for (size_t j = 0; j < width; ++j)
                vs[v]->output[j][s] = out[j];
        }
    }

    for (int v = 0; v < numVectors; ++v)
        for (int k = 0; k < numSections; ++k)
        {
            hn::Store (z1[v][k], d, vs[v]->z1[k]);
            hn::Store (z2[v][k], d, vs[v]->z2[k]);
        }
}

template <int numVectors>
void runSteps (VectorLanes* const* vs, int from, int to)
{
    bool b2IsB0 = true;
    for (int v = 0; v < numVectors; ++v)
        b2IsB0 = b2IsB0 && vs[v]->b2IsB0;
    if (b2IsB0)
        runSteps<numVectors, true> (vs, from, to);
    else
        runSteps<numVectors, false> (vs, from, to);
}

/** Two vectors (b may be null) from firstStep until each has run its lanes: side by side while
    both run, the longer one then alone. */
void processPair (VectorLanes& a, VectorLanes* b, int firstStep)
{
    int stepA = firstStep, stepB = firstStep;
    int nextA = applyEventsAt (a, stepA);
    int nextB = b != nullptr ? applyEventsAt (*b, stepB) : firstStep;
    bool runsA = stepA < a.lastStep, runsB = b != nullptr && stepB < b->lastStep;
    while (runsA || runsB)
    {
        if (runsA && runsB)
        {
            VectorLanes* both[2] = { &a, b };
            const int to = std::min (nextA, nextB);
            runSteps<2> (both, stepA, to);
            stepA = stepB = to;
        }
        else if (runsA)
        {
            VectorLanes* one[1] = { &a };
            runSteps<1> (one, stepA, nextA);
            stepA = nextA;
        }
        else
        {
            VectorLanes* one[1] = { b };
            runSteps<1> (one, stepB, nextB);
            stepB = nextB;
        }
        if (runsA && stepA == nextA)
        {
            nextA = applyEventsAt (a, stepA);
            runsA = stepA < a.lastStep;
        }
        if (runsB && stepB == nextB)
        {
            nextB = applyEventsAt (*b, stepB);
            runsB = stepB < b->lastStep;
        }
    }
}

void ProcessLanes (const CascadeBatch::Lane* lanes, int numLanes, float* storage, int maxSteps, int firstStep,
                   float* spareRow)
{
    const int width = (int) hn::Lanes (D());
    const auto inputOf = [storage, maxSteps] (int lane) {
        return storage + (size_t) (lane / groupWidth) * (size_t) maxSteps * groupWidth + lane % groupWidth;
    };
    // Lanes come longest first, so neighbouring vectors run about as long as each other.
    for (int first = 0; first < numLanes; first += 2 * width)
    {
        VectorLanes a, b;
        loadLanes (a, lanes + first, std::min (width, numLanes - first), width, inputOf (first), spareRow, firstStep);
        const bool pair = first + width < numLanes;
        if (pair)
            loadLanes (b, lanes + first + width, std::min (width, numLanes - first - width), width,
                       inputOf (first + width), spareRow, firstStep);
        processPair (a, pair ? &b : nullptr, firstStep);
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
