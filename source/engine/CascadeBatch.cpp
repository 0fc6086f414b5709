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
using V = hn::Vec<D>;

/** The lanes of one SIMD vector, their coefficients and states lane-interleaved. */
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
    int resetCursor[groupWidth];
    int count = 0;
};

void loadLanes (VectorLanes& v, const CascadeBatch::Lane* lanes, int first, int count, int width)
{
    v.count = count;
    for (int j = 0; j < width; ++j)
    {
        const bool real = j < count;
        const auto* lane = real ? &lanes[first + j] : nullptr;
        v.lanes[j] = lane;
        v.resetCursor[j] = 0;
        for (int k = 0; k < numSections; ++k)
        {
            // Unused lanes pass their (stale) input through with no state.
            const AntiAliasCascade::Section s = real ? (*lane->sections)[(size_t) k] : AntiAliasCascade::Section {};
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

/** Resets and ends that fall on `step`; returns the next step at which any lane has one. */
int applyEventsAt (VectorLanes& v, int step, int lastStep)
{
    int next = lastStep;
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

/** Steps [from, to) of the vector's lanes, in place, from and back to v's states. */
void runSteps (VectorLanes& v, double* data, int from, int to)
{
    const D d;
    V b0[numSections], b1[numSections], b2[numSections], a1[numSections], a2[numSections];
    V z1[numSections], z2[numSections];
    for (int k = 0; k < numSections; ++k)
    {
        b0[k] = hn::Load (d, v.b0[k]);
        b1[k] = hn::Load (d, v.b1[k]);
        b2[k] = hn::Load (d, v.b2[k]);
        a1[k] = hn::Load (d, v.a1[k]);
        a2[k] = hn::Load (d, v.a2[k]);
        z1[k] = hn::Load (d, v.z1[k]);
        z2[k] = hn::Load (d, v.z2[k]);
    }

    double* p = data + (size_t) from * groupWidth;
    for (int s = from; s < to; ++s, p += groupWidth)
    {
        V x = hn::LoadU (d, p);
        for (int k = 0; k < numSections; ++k)
        {
            const V y = hn::Add (hn::Mul (b0[k], x), z1[k]);
            z1[k] = hn::Add (hn::Sub (hn::Mul (b1[k], x), hn::Mul (a1[k], y)), z2[k]);
            z2[k] = hn::Sub (hn::Mul (b2[k], x), hn::Mul (a2[k], y));
            x = y;
        }
        hn::StoreU (x, d, p);
    }

    for (int k = 0; k < numSections; ++k)
    {
        hn::Store (z1[k], d, v.z1[k]);
        hn::Store (z2[k], d, v.z2[k]);
    }
}

void processVector (const CascadeBatch::Lane* lanes, int first, int count, int width, double* data)
{
    VectorLanes v;
    loadLanes (v, lanes, first, count, width);
    int lastStep = 0;
    for (int j = 0; j < count; ++j)
        lastStep = std::max (lastStep, lanes[first + j].numSteps);

    int step = 0;
    for (;;)
    {
        const int next = applyEventsAt (v, step, lastStep);
        if (step >= lastStep)
            break;
        runSteps (v, data, step, next);
        step = next;
    }
}

void ProcessLanes (const CascadeBatch::Lane* lanes, int numLanes, double* storage, int maxSteps)
{
    const int width = (int) hn::Lanes (D());
    for (int groupStart = 0; groupStart < numLanes; groupStart += groupWidth)
    {
        double* group = storage + (size_t) (groupStart / groupWidth) * (size_t) maxSteps * groupWidth;
        const int inGroup = std::min (groupWidth, numLanes - groupStart);
        for (int offset = 0; offset < inGroup; offset += width)
            processVector (lanes, groupStart + offset, std::min (width, inGroup - offset), width, group + offset);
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
    storage.assign ((size_t) groups * (size_t) maxSteps * groupWidth, 0.0);
}

void CascadeBatch::process (const Lane* lanes, int numLanes) noexcept
{
    HWY_DYNAMIC_DISPATCH (ProcessLanes) (lanes, std::min (numLanes, maxLanes), storage.data(), maxSteps);
}

const char* CascadeBatch::targetName()
{
    return HWY_DYNAMIC_DISPATCH (ChosenTargetName)();
}
} // namespace qv
#endif
