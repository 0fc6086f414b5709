// The batch cascade against the voices' one-value-at-a-time cascade: the same outputs and
// final states to the bit, on every SIMD target this build carries; the outputs before the first
// step it is asked to run stay as they were.
#include "engine/CascadeBatch.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qv::test
{
namespace
{
// One lane's input together with two sets of filter states. The reference runs on its own, the
// batch runs on z1 and z2, and both start from the same values so that their ends can be compared.
struct LaneScript
{
    AntiAliasCascade reference; // one value at a time, with its own states
    CascadeBatch::States z1 {}, z2 {};
    std::vector<float> input;
    std::vector<int> resets; // before input steps, counted from the first input
};

// maxSteps is an upper limit, as each lane draws its own length. firstStep is where the inputs
// begin in the batch's buffer.
struct BatchCase
{
    const char* name;
    int lanes;
    int maxSteps;
    int resetsPerLane;
    int firstStep;
    bool otherZeros = false; // b2 other than b0: not the low-pass design, which the batch takes faster
};

// Compares bytes because == would accept 0.0 for -0.0 and reject a NaN that matches exactly.
template <typename T>
bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

/** A lane with a real design for a random rate, settled states and a random run cut by resets. */
void makeLane (LaneScript& lane, juce::Random& random, int maxSteps, int resetsPerLane, bool otherZeros)
{
    const double sourceRate = random.nextBool() ? 44100.0 : 96000.0;
    lane.reference.design (0.25 + 63.75 * random.nextDouble(), sourceRate);
    // Scales b2 by 1 to 1.5, which parts it from b0. Feedback coefficients are left alone, so the
    // filter stays as stable as it was designed.
    if (otherZeros)
        for (auto& section : lane.reference.sections)
            section.b2 *= 1.0 + 0.5 * random.nextDouble();
    // Runs 200 values of noise through the reference so that the states are no longer zero.
    for (int k = 0; k < 200; ++k)
        lane.reference.process (0, random.nextFloat() * 2.0 - 1.0);
    // Copied after the noise and before any test input: this is the common starting point of both
    // cascades.
    lane.z1 = lane.reference.z1[0];
    lane.z2 = lane.reference.z2[0];
    // The + 1 makes maxSteps itself possible and keeps the argument positive when maxSteps is 0. A
    // lane may also draw no steps at all.
    const int steps = random.nextInt (maxSteps + 1);
    for (int s = 0; s < steps; ++s)
        lane.input.push_back (random.nextFloat() * 2.0f - 1.0f);
    // Positions run from 0 to steps inclusive and may repeat; one equal to steps falls after the
    // last input.
    for (int r = 0; r < resetsPerLane; ++r)
        lane.resets.push_back (random.nextInt (steps + 1));
    // referenceOutput walks the resets once, front to back, so they must be in ascending order.
    std::sort (lane.resets.begin(), lane.resets.end());
}

// Advances the reference's states, so call it once per lane and compare the final states only
// afterwards.
std::vector<float> referenceOutput (LaneScript& lane)
{
    std::vector<float> out;
    size_t nextReset = 0;
    for (int s = 0; s < (int) lane.input.size(); ++s)
    {
        // A reset takes effect before the input at its position. With resets 0, 3 and 3, the
        // states are cleared before input 0 and twice before input 3.
        for (; nextReset < lane.resets.size() && lane.resets[nextReset] <= s; ++nextReset)
            lane.reference.clearStates();
        out.push_back ((float) lane.reference.process (0, (double) lane.input[(size_t) s]));
    }
    // What remains sits at the end of the input. It changes no output but must leave the final
    // states clear; for a lane without steps, this is where its resets happen.
    if (nextReset < lane.resets.size())
        lane.reference.clearStates();
    return out;
}

class CascadeBatchOnTarget : public ::testing::TestWithParam<int64_t>
{
protected:
    // Restricts Highway's dispatch to the one target under test. The setting is global, so
    // TearDown lifts it again with 0 before other tests run.
    void SetUp() override { hwy::SetSupportedTargetsForTest (GetParam()); }
    void TearDown() override { hwy::SetSupportedTargetsForTest (0); }
};

TEST_P (CascadeBatchOnTarget, runsOnTheTargetItIsGiven)
{
    // Without this check the comparison below could pass while running the same target again and
    // again.
    EXPECT_STREQ (CascadeBatch::targetName(), hwy::TargetName (GetParam()));
}

TEST_P (CascadeBatchOnTarget, matchesTheVoicesCascadeToTheBit)
{
    const BatchCase cases[] = {
        { "one lane", 1, 300, 0, 0 },
        { "a partial vector", 3, 500, 1, 0 },
        { "one full group", 8, 700, 2, 8 },
        { "lanes of every length with resets", 37, 1200, 3, 0 },
        { "the whole pool in stereo", 80, 400, 1, 8 },
        { "runs of no steps", 12, 0, 1, 3 },
        { "sections of any zeros", 21, 600, 2, 8, true },
    };
    // The fixed seed gives each target the same lanes and makes a failure repeatable.
    juce::Random random (18);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<LaneScript> scripts ((size_t) c.lanes);
        for (auto& lane : scripts)
            makeLane (lane, random, c.maxSteps, c.resetsPerLane, c.otherZeros);

        CascadeBatch batch;
        // Leaves room for at least one step after firstStep, so the case without steps prepares 3
        // + 1 = 4.
        const int maxSteps = c.firstStep + juce::jmax (c.maxSteps, 1);
        batch.prepare (c.lanes, maxSteps);
        std::vector<CascadeBatch::Lane> lanes ((size_t) c.lanes);
        std::vector<std::vector<int>> resets ((size_t) c.lanes);
        std::vector<std::vector<float>> rows ((size_t) c.lanes);
        for (int l = 0; l < c.lanes; ++l)
        {
            auto& script = scripts[(size_t) l];
            // The script counts resets from the first input, the batch from step 0: reset 5 with
            // firstStep 8 becomes 13.
            for (const int r : script.resets)
                resets[(size_t) l].push_back (c.firstStep + r);
            auto& row = rows[(size_t) l];
            for (int s = 0; s < maxSteps; ++s)
                row.push_back ((float) (l + s)); // outputs before the first step must keep these
            // The lane holds pointers into these vectors, so it is filled in only once the row and
            // resets have stopped growing; a later push_back could move their data. The sections
            // are shared with the reference, the states are not.
            lanes[(size_t) l] = { &script.reference.sections,
                                  &script.z1,
                                  &script.z2,
                                  c.firstStep + (int) script.input.size(),
                                  resets[(size_t) l].data(),
                                  (int) resets[(size_t) l].size(),
                                  row.data() };
            float* data = batch.laneData (l);
            // Lanes are interleaved, so a lane's next step lies stride floats further on. With
            // firstStep 8, input 2 goes to index 10 * stride.
            for (size_t s = 0; s < script.input.size(); ++s)
                data[((size_t) c.firstStep + s) * CascadeBatch::stride] = script.input[s];
        }
        batch.process (lanes.data(), c.lanes, c.firstStep);

        for (int l = 0; l < c.lanes; ++l)
        {
            auto& script = scripts[(size_t) l];
            const auto& row = rows[(size_t) l];
            for (int s = 0; s < c.firstStep; ++s)
                EXPECT_EQ (row[(size_t) s], (float) (l + s)) << "lane " << l << " step " << s;
            const auto expected = referenceOutput (script);
            // Counted so that a broken lane reports one failure and not one per step.
            int mismatches = 0;
            for (size_t s = 0; s < expected.size(); ++s)
                mismatches += sameBits (row[(size_t) c.firstStep + s], expected[s]) ? 0 : 1;
            EXPECT_EQ (mismatches, 0) << "lane " << l << " of " << expected.size() << " steps";
            // Matching outputs are not enough: a later run continues from these states, so they
            // must agree too.
            for (size_t k = 0; k < (size_t) CascadeBatch::numSections; ++k)
            {
                EXPECT_TRUE (sameBits (script.z1[k], script.reference.z1[0][k])) << "lane " << l << " section " << k;
                EXPECT_TRUE (sameBits (script.z2[k], script.reference.z2[0][k])) << "lane " << l << " section " << k;
            }
        }
    }
}

std::string targetLabel (const ::testing::TestParamInfo<int64_t>& info)
{
    return hwy::TargetName (info.param);
}

// Covers the targets that were both compiled in and supported by the processor running the tests,
// so the number of tests can differ between machines.
INSTANTIATE_TEST_SUITE_P (EveryCompiledTarget, CascadeBatchOnTarget,
                          ::testing::ValuesIn (hwy::SupportedAndGeneratedTargets()), targetLabel);
} // namespace
} // namespace qv::test
