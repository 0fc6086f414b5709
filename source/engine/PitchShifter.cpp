#include "engine/PitchShifter.h"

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
    minDelay = 4.0f;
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
    coefCountdown = 0;
    phase = 0.0f;
}

void PitchShifter::startNote (float startRatio) noexcept
{
    reset();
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
    for (int done = 0; done < numSamples; done += chunkLength)
    {
        const int n = juce::jmin (chunkLength, numSamples - done);
        processChunk (left + done, right != nullptr ? right + done : nullptr, n);
    }
}

void PitchShifter::processChunk (float* left, float* right, int n) noexcept
{
    Sweep sweep;
    advanceSweep (sweep, n);
    // Unprepared, the shifter passes its input through.
    if (bufferSize <= 0 || buffers[0].empty())
        return;

    const int firstWrite[2] = { writeIndex[0], writeIndex[1] };
    if (right != nullptr)
        preFilterAndWrite<2> (sweep, { left, right }, n);
    else
        preFilterAndWrite<1> (sweep, { left, nullptr }, n);

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        const float wetAmount = wetAmountFor (sweep.ratio[i]);
        sweep.wetAmount[i] = wetAmount;
        // Each tap's weight is zero at the moment its delay jumps back across the window; one
        // weight serves both channels, and a bypassed sample needs none.
        sweep.gainB[i] = bypassesShift (wetAmount) ? 0.0f : (1.0f - std::cos (twoPi * sweep.phase[i])) * 0.5f;
    }
    readTaps (0, firstWrite[0], sweep, left, n);
    if (right != nullptr)
        readTaps (1, firstWrite[1], sweep, right, n);
}

void PitchShifter::advanceSweep (Sweep& sweep, int n) noexcept
{
    // The ratio the taps use each sample: smoothed, 1 when not finite, within 1/16 .. 16.
    const auto repaired = [] (float r) { return juce::jlimit (1.0f / 16.0f, 16.0f, std::isfinite (r) ? r : 1.0f); };
    if (ratioSmoother.isSmoothing())
        for (size_t i = 0; i < (size_t) n; ++i)
            sweep.ratio[i] = repaired (ratioSmoother.getNextValue());
    else
        std::fill (sweep.ratio.begin(), sweep.ratio.begin() + n, repaired (ratioSmoother.getNextValue()));

    float p = phase;
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        p += (1.0f - sweep.ratio[i]) / window;
        if (! std::isfinite (p))
            p = 0.0f;
        while (p >= 1.0f)
            p -= 1.0f;
        while (p < 0.0f)
            p += 1.0f;
        sweep.phase[i] = p;
    }
    phase = p;
}

template <int numChannels>
void PitchShifter::preFilterAndWrite (const Sweep& sweep, std::array<const float*, 2> input, int n) noexcept
{
    // The filter states in locals for the chunk: the delay line's stores could otherwise alias them.
    int countdown = coefCountdown;
    float target = blendTarget, coef = lowPassCoef;
    float b[numChannels], s1[numChannels], s2[numChannels], s3[numChannels], s4[numChannels];
    float* line[numChannels];
    int w[numChannels];
    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        b[c] = blend[c];
        s1[c] = stage1[c];
        s2[c] = stage2[c];
        s3[c] = stage3[c];
        s4[c] = stage4[c];
        line[c] = buffers[c].data();
        w[c] = writeIndex[c];
    }

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        // A gentle low-pass ahead of an upward shift keeps the raised top octave from folding over;
        // its coefficient follows the ratio every 64 samples.
        if (--countdown <= 0)
        {
            countdown = 64;
            target = blendTargetFor (sweep.ratio[i]);
            coef = lowPassCoefFor (sweep.ratio[i]);
        }
        for (size_t c = 0; c < (size_t) numChannels; ++c)
        {
            const float x = input[c][i];
            b[c] += (target - b[c]) * blendCoef;
            s1[c] += (x - s1[c]) * coef;
            s2[c] += (s1[c] - s2[c]) * coef;
            s3[c] += (s2[c] - s3[c]) * coef;
            s4[c] += (s3[c] - s4[c]) * coef;
            line[c][w[c]] = x + (s4[c] - x) * b[c];
            w[c] = w[c] + 1 == bufferSize ? 0 : w[c] + 1;
        }
    }

    coefCountdown = countdown;
    blendTarget = target;
    lowPassCoef = coef;
    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        blend[c] = b[c];
        stage1[c] = s1[c];
        stage2[c] = s2[c];
        stage3[c] = s3[c];
        stage4[c] = s4[c];
        writeIndex[c] = w[c];
    }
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
