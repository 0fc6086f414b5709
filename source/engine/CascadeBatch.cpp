// Compiled once per SIMD target by Highway's foreach_target; the dispatch at the end picks one at
// run time. Built with -ffp-contract=off: the AVX2 and AVX-512 targets allow FMA, and a fused
// multiply-add would round differently from the one-value-at-a-time cascade.
#include "engine/CascadeBatch.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/CascadeBatch.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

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

// Two vectors of lanes step side by side: their recurrences are independent, so the one's
// arithmetic fills the latency of the other's chain through the six sections.
constexpr int vectorsPerBlock = 2;
constexpr int maxBlockLanes = vectorsPerBlock * groupWidth;

/** The lanes of up to two SIMD vectors, their coefficients and states lane-interleaved (vector v
    holds lanes [v * width, (v + 1) * width)). */
struct BlockLanes
{
    HWY_ALIGN double b0[numSections][maxBlockLanes];
    HWY_ALIGN double b1[numSections][maxBlockLanes];
    HWY_ALIGN double b2[numSections][maxBlockLanes];
    HWY_ALIGN double a1[numSections][maxBlockLanes];
    HWY_ALIGN double a2[numSections][maxBlockLanes];
    HWY_ALIGN double z1[numSections][maxBlockLanes];
    HWY_ALIGN double z2[numSections][maxBlockLanes];
    const CascadeBatch::Lane* lanes[maxBlockLanes];
    float* output[maxBlockLanes];
    int resetCursor[maxBlockLanes];
    int count = 0;
};

void loadLanes (BlockLanes& b, const CascadeBatch::Lane* lanes, int first, int count, int slots, float* spareRow)
{
    b.count = count;
    for (int j = 0; j < slots; ++j)
    {
        const bool real = j < count;
        const auto* lane = real ? &lanes[first + j] : nullptr;
        b.lanes[j] = lane;
        b.output[j] = real ? lane->output : spareRow;
        b.resetCursor[j] = 0;
        for (int k = 0; k < numSections; ++k)
        {
            // Unused lanes pass their (stale) input through with no state.
            const AntiAliasCascade::Section s = real ? (*lane->sections)[(size_t) k] : AntiAliasCascade::Section {};
            b.b0[k][j] = s.b0;
            b.b1[k][j] = s.b1;
            b.b2[k][j] = s.b2;
            b.a1[k][j] = s.a1;
            b.a2[k][j] = s.a2;
            b.z1[k][j] = real ? (*lane->z1)[(size_t) k] : 0.0;
            b.z2[k][j] = real ? (*lane->z2)[(size_t) k] : 0.0;
        }
    }
}

void zeroStates (BlockLanes& b, int j)
{
    for (int k = 0; k < numSections; ++k)
    {
        b.z1[k][j] = 0.0;
        b.z2[k][j] = 0.0;
    }
}

void storeStates (const BlockLanes& b, int j)
{
    for (int k = 0; k < numSections; ++k)
    {
        (*b.lanes[j]->z1)[(size_t) k] = b.z1[k][j];
        (*b.lanes[j]->z2)[(size_t) k] = b.z2[k][j];
    }
}

/** Resets and ends that fall on `step`; returns the next step at which any lane has one. */
int applyEventsAt (BlockLanes& b, int step, int lastStep)
{
    int next = lastStep;
    for (int j = 0; j < b.count; ++j)
    {
        const auto& lane = *b.lanes[j];
        auto& cursor = b.resetCursor[j];
        while (cursor < lane.numResets && lane.resets[cursor] <= step)
        {
            zeroStates (b, j);
            ++cursor;
        }
        if (lane.numSteps == step)
        {
            storeStates (b, j);
            // The lane computes on (on stale input) until its neighbours end: from no state, so
            // it cannot drift into denormals.
            zeroStates (b, j);
        }
        if (cursor < lane.numResets)
            next = std::min (next, lane.resets[cursor]);
        if (lane.numSteps > step)
            next = std::min (next, lane.numSteps);
    }
    return next;
}

/** Steps [from, to) of a block's `numVectors` vectors, in place, from and back to b's states. */
template <int numVectors>
void runSteps (BlockLanes& b, float* const* data, int from, int to)
{
    const D d;
    const DF df;
    const size_t width = hn::Lanes (d);
    V b0[numVectors][numSections], b1[numVectors][numSections], b2[numVectors][numSections];
    V a1[numVectors][numSections], a2[numVectors][numSections];
    V z1[numVectors][numSections], z2[numVectors][numSections];
    for (int v = 0; v < numVectors; ++v)
        for (int k = 0; k < numSections; ++k)
        {
            const size_t at = (size_t) v * width;
            b0[v][k] = hn::Load (d, b.b0[k] + at);
            b1[v][k] = hn::Load (d, b.b1[k] + at);
            b2[v][k] = hn::Load (d, b.b2[k] + at);
            a1[v][k] = hn::Load (d, b.a1[k] + at);
            a2[v][k] = hn::Load (d, b.a2[k] + at);
            z1[v][k] = hn::Load (d, b.z1[k] + at);
            z2[v][k] = hn::Load (d, b.z2[k] + at);
        }

    for (int s = from; s < to; ++s)
    {
        const size_t at = (size_t) s * groupWidth;
        V x[numVectors];
        for (int v = 0; v < numVectors; ++v)
            x[v] = hn::PromoteTo (d, hn::LoadU (df, data[v] + at));
        for (int k = 0; k < numSections; ++k)
            for (int v = 0; v < numVectors; ++v)
            {
                const V y = hn::Add (hn::Mul (b0[v][k], x[v]), z1[v][k]);
                z1[v][k] = hn::Add (hn::Sub (hn::Mul (b1[v][k], x[v]), hn::Mul (a1[v][k], y)), z2[v][k]);
                z2[v][k] = hn::Sub (hn::Mul (b2[v][k], x[v]), hn::Mul (a2[v][k], y));
                x[v] = y;
            }
        // Each lane's output goes to its own row, where the reads find a frame and the three
        // after it side by side.
        HWY_ALIGN float out[maxBlockLanes];
        for (int v = 0; v < numVectors; ++v)
            hn::Store (hn::DemoteTo (df, x[v]), df, out + (size_t) v * width);
        for (size_t j = 0; j < (size_t) numVectors * width; ++j)
            b.output[j][s] = out[j];
    }

    for (int v = 0; v < numVectors; ++v)
        for (int k = 0; k < numSections; ++k)
        {
            const size_t at = (size_t) v * width;
            hn::Store (z1[v][k], d, b.z1[k] + at);
            hn::Store (z2[v][k], d, b.z2[k] + at);
        }
}

/** The lanes [first, first + count) of one or two vectors; data[v] is where vector v's lanes
    keep their steps. */
void processBlock (const CascadeBatch::Lane* lanes, int first, int count, float* const* data, int numVectors,
                   int firstStep, float* spareRow)
{
    const int width = (int) hn::Lanes (D());
    BlockLanes b;
    loadLanes (b, lanes, first, count, numVectors * width, spareRow);
    int lastStep = firstStep;
    for (int j = 0; j < count; ++j)
        lastStep = std::max (lastStep, lanes[first + j].numSteps);

    int step = firstStep;
    for (;;)
    {
        const int next = applyEventsAt (b, step, lastStep);
        if (step >= lastStep)
            break;
        if (numVectors == 2)
            runSteps<2> (b, data, step, next);
        else
            runSteps<1> (b, data, step, next);
        step = next;
    }
}

void ProcessLanes (const CascadeBatch::Lane* lanes, int numLanes, float* storage, int maxSteps, int firstStep,
                   float* spareRow)
{
    const int width = (int) hn::Lanes (D());
    const auto dataOf = [storage, maxSteps] (int lane) {
        return storage + (size_t) (lane / groupWidth) * (size_t) maxSteps * groupWidth + lane % groupWidth;
    };
    for (int first = 0; first < numLanes; first += vectorsPerBlock * width)
    {
        const int count = std::min (vectorsPerBlock * width, numLanes - first);
        const int numVectors = (count + width - 1) / width;
        float* data[vectorsPerBlock] = { dataOf (first), numVectors > 1 ? dataOf (first + width) : nullptr };
        processBlock (lanes, first, count, data, numVectors, firstStep, spareRow);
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

const char* CascadeBatch::targetName()
{
    return HWY_DYNAMIC_DISPATCH (ChosenTargetName)();
}
} // namespace qv
#endif
