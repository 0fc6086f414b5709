// The anti-alias cascade alone: 32 recurrences (16 stereo voices) of 4096 frames each, one value at
// a time through the voices' cascade, and side by side through qv::CascadeBatch on the best SIMD
// target of this CPU; and the batch cascade on pieces as the render hands them over (16 lanes of
// different lengths). frames_per_second counts filtered frames of all recurrences.
#include "engine/CascadeBatch.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int numLanes = 32;
constexpr int numSteps = 4096;

struct Recurrences
{
    std::vector<qv::AntiAliasCascade> cascades = std::vector<qv::AntiAliasCascade> (numLanes);
    std::vector<qv::CascadeBatch::States> z1 = std::vector<qv::CascadeBatch::States> (numLanes);
    std::vector<qv::CascadeBatch::States> z2 = std::vector<qv::CascadeBatch::States> (numLanes);
    std::vector<float> input = std::vector<float> (numSteps);

    Recurrences()
    {
        juce::Random random (32);
        for (auto& x : input)
            x = random.nextFloat() * 2.0f - 1.0f;
        for (int l = 0; l < numLanes; ++l)
            cascades[(size_t) l].design (0.5 + 3.5 * l / numLanes, 48000.0);
    }
};

void cascadeOneAtATime (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    Recurrences r;
    for (auto _ : state)
    {
        for (auto& cascade : r.cascades)
        {
            double sum = 0.0;
            for (const float x : r.input)
                sum += cascade.process (0, x);
            benchmark::DoNotOptimize (sum);
        }
    }
    state.counters["frames_per_second"] = benchmark::Counter ((double) state.iterations() * numLanes * numSteps,
                                                              benchmark::Counter::kIsRate);
}

void cascadeBatch (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    Recurrences r;
    qv::CascadeBatch batch;
    batch.prepare (numLanes, numSteps);
    std::vector<qv::CascadeBatch::Lane> lanes;
    std::vector<float> rows ((size_t) (numLanes * numSteps));
    for (size_t l = 0; l < (size_t) numLanes; ++l)
        lanes.push_back ({ &r.cascades[l].sections, &r.z1[l], &r.z2[l], numSteps, nullptr, 0, rows.data() + l * numSteps });
    for (auto _ : state)
    {
        for (int l = 0; l < numLanes; ++l)
        {
            float* data = batch.laneData (l);
            for (int s = 0; s < numSteps; ++s)
                data[s * qv::CascadeBatch::stride] = r.input[(size_t) s];
        }
        batch.process (lanes.data(), numLanes);
        benchmark::DoNotOptimize (rows[0]);
    }
    state.SetLabel (qv::CascadeBatch::targetName());
    state.counters["frames_per_second"] = benchmark::Counter ((double) state.iterations() * numLanes * numSteps,
                                                              benchmark::Counter::kIsRate);
}
/** As the render runs it: a piece of 64 output samples of 16 voices an octave either side of the
    root, each lane as long as its rate needs, longest first, from the render's first step. */
void cascadeBatchPieces (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    constexpr int voices = 16, firstStep = 8, maxSteps = firstStep + 64 * 3;
    Recurrences r;
    qv::CascadeBatch batch;
    batch.prepare (voices, maxSteps);
    std::vector<qv::CascadeBatch::Lane> lanes;
    std::vector<float> rows ((size_t) (voices * maxSteps));
    int64_t frames = 0;
    for (size_t l = 0; l < (size_t) voices; ++l)
    {
        const int steps = firstStep + (int) std::lround (64.0 * std::exp2 (1.0 - 2.0 * (double) l / (voices - 1)));
        frames += steps - firstStep;
        lanes.push_back ({ &r.cascades[l].sections, &r.z1[l], &r.z2[l], steps, nullptr, 0, rows.data() + l * maxSteps });
        float* data = batch.laneData ((int) l);
        for (int s = 0; s < maxSteps; ++s)
            data[s * qv::CascadeBatch::stride] = r.input[(size_t) s];
    }
    for (auto _ : state)
    {
        batch.process (lanes.data(), voices, firstStep);
        benchmark::DoNotOptimize (rows[0]);
    }
    state.SetLabel (qv::CascadeBatch::targetName());
    state.counters["frames_per_second"] = benchmark::Counter ((double) state.iterations() * (double) frames,
                                                              benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (cascadeOneAtATime)->Unit (benchmark::kMillisecond);
BENCHMARK (cascadeBatch)->Unit (benchmark::kMillisecond);
BENCHMARK (cascadeBatchPieces)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
