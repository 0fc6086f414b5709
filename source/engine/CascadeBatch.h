#pragma once

#include "engine/AntiAliasCascade.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv
{
/** The twelfth-order anti-alias cascade (six transposed direct form II sections in order, double
    precision) run for many independent recurrences side by side in SIMD lanes. Each recurrence
    ("lane") filters its own run of input values through its own sections and states; the result
    is the same to the bit as passing every value through the sections one at a time:
        y = b0·x + z1;  z1 = b1·x − a1·y + z2;  z2 = b2·x − a2·y
    with no fused multiply-add. The best SIMD target of the running CPU is chosen at run time.

    Inputs are written into, and outputs read from, lane-interleaved float storage sized in
    prepare: step s of a lane lives at laneData (lane)[s * stride]. process() overwrites each input
    value x with (float) y, computed from (double) x, as the voices' cascade feeds its ring. */
class CascadeBatch
{
public:
    static constexpr int numSections = AntiAliasCascade::numSections;
    static constexpr int groupWidth = 8; // lanes interleaved side by side in storage
    static constexpr int stride = groupWidth;

    using Sections = decltype (AntiAliasCascade::sections);
    using States = AntiAliasCascade::ChannelState;

    /** One recurrence: its sections, its states (read before its first step and written back
        after its last) and where its run is cut by a state reset. */
    struct Lane
    {
        const Sections* sections = nullptr;
        States* z1 = nullptr;
        States* z2 = nullptr;
        int numSteps = 0;
        const int* resets = nullptr; // ascending steps before which both states are zeroed
        int numResets = 0;
    };

    /** Sizes the storage for up to maxLanes lanes of up to maxSteps steps each, all zero.
        Allocates. */
    void prepare (int maxLanes, int maxSteps);

    /** Step 0 of a lane; the next step is `stride` values further on. */
    float* laneData (int lane) noexcept { return storage.data() + groupOffset (lane) + lane % groupWidth; }
    const float* laneData (int lane) const noexcept { return storage.data() + groupOffset (lane) + lane % groupWidth; }

    /** Runs every lane's cascade in place over its steps from firstStep (the same for all) up to
        its numSteps; the steps before firstStep are left as they are. lanes[i] uses laneData (i);
        at most the prepared number of lanes and steps. Never allocates. */
    void process (const Lane* lanes, int numLanes, int firstStep = 0) noexcept;

    /** Name of the SIMD target process() runs on this CPU. */
    static const char* targetName();

private:
    size_t groupOffset (int lane) const noexcept
    {
        return (size_t) (lane / groupWidth) * (size_t) maxSteps * groupWidth;
    }

    std::vector<float> storage;
    int maxLanes = 0;
    int maxSteps = 0;
};
} // namespace qv
