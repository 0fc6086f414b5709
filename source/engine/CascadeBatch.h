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

    Inputs are written into lane-interleaved float storage sized in prepare: step s of a lane lives
    at laneData (lane)[s * stride]. process() writes the output of step s, (float) y computed from
    (double) x as the voices' cascade feeds its ring, to the lane's own output row at [s]. */
class CascadeBatch
{
public:
    static constexpr int numSections = AntiAliasCascade::numSections;
    static constexpr int groupWidth = 8; // lanes interleaved side by side in storage
    static constexpr int stride = groupWidth;

    using Sections = decltype (AntiAliasCascade::sections);
    using States = AntiAliasCascade::ChannelState;

    /** One recurrence: its sections, its states (read before its first step and written back
        after its last), where its run is cut by a state reset and where its outputs go. */
    struct Lane
    {
        const Sections* sections = nullptr;
        States* z1 = nullptr;
        States* z2 = nullptr;
        int numSteps = 0;
        const int* resets = nullptr; // ascending steps before which both states are zeroed
        int numResets = 0;
        float* output = nullptr; // room for the prepared maxSteps values: lanes run on past their end
    };

    /** Sizes the storage for up to maxLanes lanes of up to maxSteps steps each, all zero.
        Allocates. */
    void prepare (int maxLanes, int maxSteps);

    /** The input of a lane over steps [firstStep, firstStep + count), from `count` values that
        follow one another. */
    struct Run
    {
        const float* values = nullptr;
        int firstStep = 0;
        int count = 0;
    };

    /** Writes the runs of lanes [0, numLanes) (runs[i] into lane i), the steps that four
        neighbouring lanes share four at a time. Never allocates. */
    void fillInputs (const Run* runs, int numLanes) noexcept;

    /** Step 0 of a lane; the next step is `stride` values further on. */
    float* laneData (int lane) noexcept { return storage.data() + groupOffset (lane) + lane % groupWidth; }
    const float* laneData (int lane) const noexcept { return storage.data() + groupOffset (lane) + lane % groupWidth; }

    /** Runs every lane's cascade over its steps from firstStep (the same for all) up to its
        numSteps, into its output; the output before firstStep is left as it is. lanes[i] reads
        laneData (i); at most the prepared number of lanes and steps. Never allocates. */
    void process (const Lane* lanes, int numLanes, int firstStep = 0) noexcept;

    /** Name of the SIMD target process() runs on this CPU. */
    static const char* targetName();

private:
    size_t groupOffset (int lane) const noexcept
    {
        return (size_t) (lane / groupWidth) * (size_t) maxSteps * groupWidth;
    }

    std::vector<float> storage;
    std::vector<float> spareRow; // where vector slots without a lane put their output
    int maxLanes = 0;
    int maxSteps = 0;
};
} // namespace qv
