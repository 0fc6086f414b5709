#include "engine/PitchShifter.h"

#include "engine/CubicInterpolation.h"

#include <cmath>

namespace qv
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

/** Whether the shifted signal is mixed in so little that the shifter only delays. */
bool isBypassed (float wetAmount) noexcept
{
    return 1.0f - wetAmount > 0.999f;
}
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

float PitchShifter::advance() noexcept
{
    float r = ratioSmoother.getNextValue();
    if (! std::isfinite (r))
        r = 1.0f;
    r = juce::jlimit (1.0f / 16.0f, 16.0f, r);

    phase += (1.0f - r) / window;
    if (! std::isfinite (phase))
        phase = 0.0f;
    while (phase >= 1.0f)
        phase -= 1.0f;
    while (phase < 0.0f)
        phase += 1.0f;
    return r;
}

float PitchShifter::wetAmountFor (float r) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (std::abs (r - 1.0f) - 0.0012f) / 0.0133f);
}

float PitchShifter::blendTargetFor (float r) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (r - 1.05f) / 0.2f);
}

void PitchShifter::updatePreFilter (float r) noexcept
{
    if (--coefCountdown > 0)
        return;
    coefCountdown = 64;
    blendTarget = blendTargetFor (r);
    const double fc = juce::jmin (2.3 * 0.45 * sampleRate / juce::jmax ((double) r, 1.0), 0.47 * sampleRate);
    lowPassCoef = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * fc / sampleRate));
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
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        sweep.ratio[i] = advance();
        sweep.phase[i] = phase;
    }
    // Unprepared, the shifter passes its input through.
    if (bufferSize <= 0 || buffers[0].empty())
        return;

    const int firstWrite[2] = { writeIndex[0], writeIndex[1] };
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        // A gentle low-pass ahead of an upward shift keeps the raised top octave from folding over.
        updatePreFilter (sweep.ratio[i]);
        write (0, preFilter (0, left[i]));
        if (right != nullptr)
            write (1, preFilter (1, right[i]));
    }

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        sweep.wetAmount[i] = wetAmountFor (sweep.ratio[i]);
        // Each tap's weight is zero at the moment its delay jumps back across the window; one
        // weight serves both channels, and a bypassed sample needs none.
        sweep.gainB[i] = isBypassed (sweep.wetAmount[i]) ? 0.0f : (1.0f - std::cos (twoPi * sweep.phase[i])) * 0.5f;
    }
    readTaps (0, firstWrite[0], sweep, left, n);
    if (right != nullptr)
        readTaps (1, firstWrite[1], sweep, right, n);
}

float PitchShifter::preFilter (size_t c, float input) noexcept
{
    blend[c] += (blendTarget - blend[c]) * blendCoef;
    stage1[c] += (input - stage1[c]) * lowPassCoef;
    stage2[c] += (stage1[c] - stage2[c]) * lowPassCoef;
    stage3[c] += (stage2[c] - stage3[c]) * lowPassCoef;
    stage4[c] += (stage3[c] - stage4[c]) * lowPassCoef;
    return input + (stage4[c] - input) * blend[c];
}

void PitchShifter::write (size_t c, float x) noexcept
{
    const int w = writeIndex[c];
    buffers[c][(size_t) w] = x;
    writeIndex[c] = w + 1 == bufferSize ? 0 : w + 1;
}

void PitchShifter::readTaps (size_t c, int firstWrite, const Sweep& sweep, float* io, int n) const noexcept
{
    const auto& buffer = buffers[c];
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        int w = firstWrite + (int) i;
        if (w >= bufferSize)
            w -= bufferSize;
        const int dryIndex = w - baseDelay;
        const float dry = buffer[(size_t) (dryIndex < 0 ? dryIndex + bufferSize : dryIndex)];
        const float wetAmount = sweep.wetAmount[i];
        if (isBypassed (wetAmount))
        {
            io[i] = dry;
            continue;
        }
        const float p = sweep.phase[i];
        const float gainB = sweep.gainB[i];
        float pA = p + 0.5f;
        if (pA >= 1.0f)
            pA -= 1.0f;
        const float delayA = window * pA + minDelay;
        const float delayB = window * p + minDelay;
        const float a = readInterpolated (buffer, (float) w - delayA);
        const float b = readInterpolated (buffer, (float) w - delayB);
        const float wet = b * gainB + a * (1.0f - gainB);
        io[i] = dry + mix * wetAmount * (wet - dry);
    }
}

float PitchShifter::wrapIntoBuffer (float pos) const noexcept
{
    const auto size = (float) bufferSize;
    // Tap positions lie within one buffer length of the write index, where fmod would return
    // them unchanged; it is only needed further out.
    if (pos >= size || pos <= -size)
        pos = std::fmod (pos, size);
    if (pos < 0.0f)
        pos += size;
    // A position a hair below 0 rounds to exactly the buffer size when it is added.
    if (pos >= size)
        pos -= size;
    return pos;
}

float PitchShifter::readInterpolated (const std::vector<float>& buffer, float pos) const noexcept
{
    if (! std::isfinite (pos))
        return 0.0f;
    pos = wrapIntoBuffer (pos);
    const int i = (int) pos;         // 0 <= i < bufferSize
    const float t = pos - (float) i; // 0 <= t < 1
    const float* b = buffer.data();
    // Away from the ends of the delay line no point wraps.
    if (i >= 1 && i + 2 < bufferSize)
        return cubicInterpolate (t, b[i - 1], b[i], b[i + 1], b[i + 2]);
    const auto wrapped = [this] (int k) { return k < 0 ? k + bufferSize : (k >= bufferSize ? k - bufferSize : k); };
    return cubicInterpolate (t, b[wrapped (i - 1)], b[i], b[wrapped (i + 1)], b[wrapped (i + 2)]);
}
} // namespace qv
