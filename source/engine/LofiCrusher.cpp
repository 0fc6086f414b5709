#include "engine/LofiCrusher.h"

#include "engine/LofiQuantiser.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace qv
{
namespace
{
/** std::round (half away from zero, the sign of zero kept), without a call into the C library. */
float roundHalfAway (float x) noexcept
{
    if (! (std::abs (x) < 2147483648.0f))
        return x;
    const auto whole = (float) (int) x;
    const float rest = x - whole; // exact
    const float rounded = rest >= 0.5f ? whole + 1.0f : (rest <= -0.5f ? whole - 1.0f : whole);
    return std::copysign (rounded, x);
}

float limited (float value) noexcept
{
    return juce::jlimit (-1.0f, 1.0f, value);
}
} // namespace

void LofiCrusher::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void LofiCrusher::reset() noexcept
{
    for (auto& hold : holds)
        hold.counter = 0.0f;
}

void LofiCrusher::process (float* const* data, int numChannels, int numSamples, const LofiSettings& s) noexcept
{
    quantiser.setDepth (s.bits, s.hardBits);
    const float wet = juce::jlimit (0.0f, 1.0f, s.mix / 100.0f);
    numChannels = juce::jmin (numChannels, maxChannels);
    if (s.rate < 0.999 * sampleRate)
        holdAndCrush (data, numChannels, numSamples, (float) (sampleRate / juce::jmax (s.rate, 10.0f)), wet);
    else
        crushWithoutHold (data, numChannels, numSamples, wet);
}

void LofiCrusher::crushWithoutHold (float* const* data, int numChannels, int numSamples, float wet) const noexcept
{
    float crushed[chunkLength];
    for (int c = 0; c < numChannels; ++c)
        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const int n = juce::jmin (chunkLength, numSamples - start);
            float* x = data[c] + start;
            for (int i = 0; i < n; ++i)
                crushed[i] = limited (x[i]);
            quantiser.quantiseInPlace (crushed, n);
            mix (x, crushed, n, wet);
        }
}

void LofiCrusher::holdAndCrush (float* const* data, int numChannels, int numSamples, float period, float wet) noexcept
{
    // What each channel holds from before the chunk, quantised.
    float before[maxChannels];
    for (int c = 0; c < numChannels; ++c)
        before[c] = quantiser.quantise (limited (holds[(size_t) c].value));

    // Per chunk: find every channel's captures, quantise them all in one pass (each channel's run
    // led by a slot for what it held before), then hold them.
    Schedule schedules[maxChannels];
    float values[maxChannels * (chunkLength + 1)];
    float crushed[chunkLength + Schedule::shortRun];
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = juce::jmin (chunkLength, numSamples - start);
        const Schedule* used[maxChannels];
        const float firstCounter = holds[0].counter;
        int first[maxChannels];
        int total = 0;
        for (int c = 0; c < numChannels; ++c)
        {
            auto& hold = holds[(size_t) c];
            // The channels' counters move together unless a block had fewer channels; while they
            // do, the first channel's schedule is the second's too.
            if (c > 0 && hold.counter == firstCounter)
            {
                used[c] = used[0];
            }
            else
            {
                schedules[c].plan (hold.counter, period, n);
                used[c] = &schedules[c];
            }
            const auto& schedule = *used[c];
            const float* x = data[c] + start;
            first[c] = total;
            values[total++] = 0.0f;
            for (int j = 0; j < schedule.count; ++j)
                values[total++] = limited (x[schedule.at[(size_t) j]]);
            if (schedule.count > 0)
                hold.value = x[schedule.at[(size_t) schedule.count - 1]];
            hold.counter = schedule.counterAfter;
        }
        quantiser.quantiseInPlace (values, total);
        for (int c = 0; c < numChannels; ++c)
        {
            const auto& schedule = *used[c];
            float* held = values + first[c];
            held[0] = before[c];
            schedule.hold (held, crushed, n);
            mix (data[c] + start, crushed, n, wet);
            before[c] = held[schedule.count];
        }
    }
}

void LofiCrusher::mix (float* x, const float* crushed, int n, float wet) noexcept
{
    // Written as a crossfade so that full wet gives exactly the crushed value.
    const float dry = 1.0f - wet;
    for (int i = 0; i < n; ++i)
        x[i] = crushed[i] * wet + x[i] * dry;
}

void LofiCrusher::Schedule::plan (float counter, float period, int numSamples) noexcept
{
    if (! planOnGrid (counter, period, numSamples))
        planSampleBySample (counter, period, numSamples);
}

void LofiCrusher::Schedule::planSampleBySample (float counter, float period, int numSamples) noexcept
{
    // In locals: stores through the byte array could otherwise alias them.
    int captures = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        // The fraction carries over, so the average hold length is exactly the period, across
        // block boundaries too.
        counter += 1.0f;
        if (counter >= period)
        {
            counter -= period;
            at[(size_t) captures++] = (uint8_t) i;
        }
    }
    count = captures;
    counterAfter = counter;
}

bool LofiCrusher::Schedule::planOnGrid (float counter, float period, int numSamples) noexcept
{
    // While the counter stays below 2^e, with the counter and the period whole multiples of
    // 2^(e - 24), every float step of planSampleBySample is exact: the counter is then
    // counter + i - captures · period, and the captures follow from it by whole-number
    // arithmetic on that grid, without a branch per sample. A period below 2^23 samples (any
    // real one) keeps a sample at a whole number of grid steps.
    if (! (counter >= 0.0f && counter < period && period > 1.0f && period < 8388608.0f))
        return false;
    int e = 0;
    std::frexp ((double) period + 1.0, &e); // period + 1 < 2^e
    const int shift = 24 - e;
    const auto one = int64_t { 1 } << shift; // one sample on the grid
    const double toGrid = (double) one;
    const double c = (double) counter * toGrid, p = (double) period * toGrid;
    if (c != std::floor (c) || p != std::floor (p))
        return false;
    const auto start = (int64_t) c, step = (int64_t) p;
    // Capture j (from 1) falls on the first sample i (from 1) with start + i · one >= j · step.
    const auto last = (int) ((start + numSamples * one) / step);
    for (int j = 1; j <= last; ++j)
        at[(size_t) j - 1] = (uint8_t) (((j * step - start + one - 1) >> shift) - 1);
    count = last;
    counterAfter = (float) ((double) (start + numSamples * one - last * step) / toGrid);
    return true;
}

void LofiCrusher::Schedule::hold (const float* held, float* out, int numSamples) const noexcept
{
    // held[0] until the first capture, then held[j] from capture j on. A run of up to shortRun
    // samples is written whole, the next run writing over its overhang (out has room for it):
    // no branch on the run's length, which is as irregular as the period's fraction.
    std::fill (out, out + (count > 0 ? at[0] : numSamples), held[0]);
    for (int j = 0; j < count; ++j)
    {
        const int from = at[(size_t) j], to = j + 1 < count ? at[(size_t) j + 1] : numSamples;
        if (to - from <= shortRun)
            std::fill_n (out + from, shortRun, held[j + 1]);
        else
            std::fill (out + from, out + to, held[j + 1]);
    }
}

void LofiCrusher::Quantiser::setDepth (int bits, bool linear) noexcept
{
    levels = std::ldexp (1.0f, juce::jlimit (2, 16, bits) - 1);
    levelStep = 1.0f / levels;
    isLinear = linear;
    if (! isLinear && levels <= (float) maxTabulatedLevels && tabulatedLevels != levels)
    {
        // Once per change of the bit depth: up to 2049 exponentials instead of one per capture.
        for (int m = 0; m <= (int) levels; ++m)
            decoded[(size_t) m] = decodeCompandedLevel ((float) m, levelStep);
        tabulatedLevels = levels;
    }
}

float LofiCrusher::Quantiser::quantise (float v) const noexcept
{
    if (isLinear)
        return roundHalfAway (v * levels) * levelStep;
    if (isTabulated())
        return quantiseCompanded ({ levels, decoded.data() }, v);
    const float companded = (v < 0.0f ? -1.0f : 1.0f) * std::log (1.0f + companding::muLaw * std::abs (v))
                            * companding::oneOverLn256;
    return decodeCompandedLevel (roundHalfAway (companded * levels), levelStep);
}

void LofiCrusher::Quantiser::quantiseInPlace (float* values, int n) const noexcept
{
    if (isTabulated())
        quantiseCompandedSamples ({ levels, decoded.data() }, values, n);
    else
        for (int i = 0; i < n; ++i)
            values[i] = quantise (values[i]);
}
} // namespace qv
