#include "engine/PitchShifter.h"

#include "engine/ShifterPreFilter.h"
#include "engine/ShifterTaps.h"

#include <cmath>

namespace qv
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
} // namespace

void PitchShifter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    window = juce::jmax ((float) (sampleRate * 0.05), 512.0f);
    // Cubic reads touch two samples past the tap position, so four samples of delay keep them on
    // data already written.
    minDelay = 4.0f;
    // At 48 kHz the window is 2400, giving 4816 slots; the longest tap delay, 2404, fits with room
    // for the interpolation neighbours.
    bufferSize = 16 + (int) (2.0f * window);
    baseDelay = (int) (window * 0.5f + 4.0f);
    ratio = 1.0f;
    mix = 1.0f;
    for (auto& buffer : buffers)
        buffer.assign ((size_t) bufferSize, 0.0f);
    blendTarget = 0.0f;
    lowPassCoef = 0.0f;
    blendCoef = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.011)));
    ratioSmoother.reset ((int) std::floor (sampleRate * 0.04));
    ratioSmoother.setCurrentAndTargetValue (1.0f);
    reset();
}

void PitchShifter::reset() noexcept
{
    for (auto& buffer : buffers)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = {};
    stage1 = {};
    stage2 = {};
    stage3 = {};
    stage4 = {};
    blend = {};
    // Zero makes the next channel 0 sample recompute the filter values instead of waiting out the
    // old count.
    coefCountdown = 0;
    phase = 0.0f;
}

void PitchShifter::startNote (float startRatio) noexcept
{
    reset();
    // This ramp length stays in force, so later setRatio calls also glide over 5 ms rather than
    // the 40 ms set in prepare.
    ratioSmoother.reset ((int) std::floor (sampleRate * 0.005));
    ratioSmoother.setCurrentAndTargetValue (ratio);
    ratioSmoother.setTargetValue (startRatio);
    ratio = startRatio;
    mix = 1.0f;
}

void PitchShifter::setRatio (float newRatio) noexcept
{
    ratio = newRatio;
    ratioSmoother.setTargetValue (newRatio);
}

float PitchShifter::wetAmountFor (float r) noexcept
{
    // Fully dry within 0.0012 of unity and fully wet from 0.0145; a ratio of 1.00785 gives 0.5.
    return juce::jlimit (0.0f, 1.0f, (std::abs (r - 1.0f) - 0.0012f) / 0.0133f);
}

float PitchShifter::blendTargetFor (float r) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (r - 1.05f) / 0.2f);
}

float PitchShifter::lowPassCoefFor (float r) const noexcept
{
    const double fc = juce::jmin (2.3 * 0.45 * sampleRate / juce::jmax ((double) r, 1.0), 0.47 * sampleRate);
    return (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * fc / sampleRate));
}

void PitchShifter::process (float* left, float* right, int numSamples) noexcept
{
    const Job job { this, left, right };
    processSideBySide (&job, 1, numSamples);
}

void PitchShifter::processSideBySide (const Job* jobs, int numJobs, int numSamples) noexcept
{
    for (int done = 0; done < numSamples; done += chunkLength)
        for (int first = 0; first < numJobs; first += maxSideBySide)
            processChunks (jobs + first, juce::jmin (maxSideBySide, numJobs - first), done,
                           juce::jmin (chunkLength, numSamples - done));
}

void PitchShifter::processChunks (const Job* jobs, int numJobs, int offset, int n) noexcept
{
    Sweep sweeps[maxSideBySide];
    qv::PreFilterChannel channels[2 * maxSideBySide];
    int firstChannel[maxSideBySide + 1] = {};
    int numChannels = 0;
    for (int j = 0; j < numJobs; ++j)
        jobs[j].shifter->smoothRatios (sweeps[j], n);
    advancePhases (jobs, sweeps, numJobs, n);
    for (int j = 0; j < numJobs; ++j)
    {
        auto& shifter = *jobs[j].shifter;
        firstChannel[j] = numChannels;
        // Unprepared, a shifter passes its input through.
        if (! shifter.isPrepared())
            continue;
        const float* input[2] = { jobs[j].left + offset, jobs[j].right != nullptr ? jobs[j].right + offset : nullptr };
        const int count = input[1] != nullptr ? 2 : 1;
        shifter.startPreFilter (sweeps[j], input, count, n, channels + numChannels);
        numChannels += count;
    }
    firstChannel[numJobs] = numChannels;

    // A gentle low-pass ahead of an upward shift keeps the raised top octave from folding over.
    preFilterChannels (channels, numChannels, n);

    for (int j = 0; j < numJobs; ++j)
    {
        const int count = firstChannel[j + 1] - firstChannel[j];
        if (count == 0)
            continue;
        auto& shifter = *jobs[j].shifter;
        const auto* own = channels + firstChannel[j];
        const int firstWrite[2] = { shifter.writeIndex[0], shifter.writeIndex[1] };
        shifter.endPreFilter (own, count);
        float* io[2] = { jobs[j].left + offset, jobs[j].right != nullptr ? jobs[j].right + offset : nullptr };
        shifter.mixTaps (sweeps[j], firstWrite, io, count, n);
    }
}

void PitchShifter::smoothRatios (Sweep& sweep, int n) noexcept
{
    // The ratio the taps use each sample: smoothed, 1 when not finite, within 1/16 .. 16.
    const auto repaired = [] (float r) { return juce::jlimit (1.0f / 16.0f, 16.0f, std::isfinite (r) ? r : 1.0f); };
    sweep.steady = ! ratioSmoother.isSmoothing();
    if (sweep.steady)
    {
        const float r = repaired (ratioSmoother.getNextValue());
        std::fill (sweep.ratio.begin(), sweep.ratio.begin() + n, r);
        std::fill (sweep.step.begin(), sweep.step.begin() + n, (1.0f - r) / window);
        return;
    }
    for (size_t i = 0; i < (size_t) n; ++i)
        sweep.ratio[i] = repaired (ratioSmoother.getNextValue());
    for (size_t i = 0; i < (size_t) n; ++i)
        sweep.step[i] = (1.0f - sweep.ratio[i]) / window;
}

void PitchShifter::advancePhases (const Job* jobs, Sweep* sweeps, int numJobs, int n) noexcept
{
    // The phases of all the jobs move side by side, so that their chains of additions overlap;
    // slots without a job step by nothing, so the loop has a fixed width and its phases stay in
    // registers. A step is less than 15/512 either way (the ratio lies within 1/16 .. 16 and the
    // window is 512 or more), so from a phase in [0, 1] one whole step in either direction brings
    // it back.
    float p[maxSideBySide] {};
    for (int j = 0; j < numJobs; ++j)
        p[j] = jobs[j].shifter->phase;
    for (int j = numJobs; j < maxSideBySide; ++j)
        std::fill (sweeps[j].step.begin(), sweeps[j].step.begin() + n, 0.0f);
    for (size_t i = 0; i < (size_t) n; ++i)
        for (int j = 0; j < maxSideBySide; ++j)
        {
            float q = p[j] + sweeps[j].step[i];
            q = std::isfinite (q) ? q : 0.0f;
            q = q >= 1.0f ? q - 1.0f : q;
            q = q < 0.0f ? q + 1.0f : q;
            sweeps[j].phase[i] = q;
            p[j] = q;
        }
    for (int j = 0; j < numJobs; ++j)
        jobs[j].shifter->phase = p[j];
}

void PitchShifter::startPreFilter (const Sweep& sweep, const float* const* input, int numChannels, int n,
                                   qv::PreFilterChannel* into) noexcept
{
    // The coefficients follow the ratio every 64 samples, so they change at most once in a chunk.
    // The countdown, taken down by one each sample, reaches 0 on sample countdown - 1 (at once when
    // it is 0 already).
    const float before[2] = { blendTarget, lowPassCoef };
    int change = n;
    if (const int due = juce::jmax (coefCountdown, 1) - 1; due < n)
    {
        change = due;
        coefCountdown = 64 - (n - 1 - due);
        blendTarget = blendTargetFor (sweep.ratio[(size_t) due]);
        lowPassCoef = lowPassCoefFor (sweep.ratio[(size_t) due]);
    }
    else
    {
        coefCountdown -= n;
    }
    for (int c = 0; c < numChannels; ++c)
    {
        const auto k = (size_t) c;
        into[c] = { input[c],
                    buffers[k].data(),
                    bufferSize,
                    writeIndex[k],
                    { blend[k], stage1[k], stage2[k], stage3[k], stage4[k] },
                    blendCoef,
                    { before[0], blendTarget },
                    { before[1], lowPassCoef },
                    change };
    }
}

void PitchShifter::endPreFilter (const qv::PreFilterChannel* from, int numChannels) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto k = (size_t) c;
        const auto& state = from[c].state;
        blend[k] = state[0];
        stage1[k] = state[1];
        stage2[k] = state[2];
        stage3[k] = state[3];
        stage4[k] = state[4];
        writeIndex[k] = from[c].write;
    }
}

void PitchShifter::mixTaps (Sweep& sweep, const int* firstWrite, float* const* io, int numChannels, int n) const noexcept
{
    if (sweep.steady)
        std::fill (sweep.wetAmount.begin(), sweep.wetAmount.begin() + n, wetAmountFor (sweep.ratio[0]));
    else
        for (size_t i = 0; i < (size_t) n; ++i)
            sweep.wetAmount[i] = wetAmountFor (sweep.ratio[i]);
    // Each tap's weight is zero at the moment its delay jumps back across the window; one weight
    // serves both channels, and a bypassed sample needs none.
    for (size_t i = 0; i < (size_t) n; ++i)
        sweep.gainB[i] = bypassesShift (sweep.wetAmount[i]) ? 0.0f : (1.0f - std::cos (twoPi * sweep.phase[i])) * 0.5f;
    for (int c = 0; c < numChannels; ++c)
        readTaps ((size_t) c, firstWrite[c], sweep, io[c], n);
}

void PitchShifter::readTaps (size_t c, int firstWrite, const Sweep& sweep, float* io, int n) const noexcept
{
    const ShifterTaps taps {
        buffers[c].data(),      bufferSize,        firstWrite, baseDelay, window, minDelay, mix, sweep.phase.data(),
        sweep.wetAmount.data(), sweep.gainB.data()
    };
    readShifterTaps (taps, io, n);
}
} // namespace qv
