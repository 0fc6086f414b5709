#include "engine/LofiProcessor.h"

#include "engine/LofiDrive.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qv
{
namespace
{
constexpr float oneOverLn256 = 0.18033688f;
constexpr float ln256 = 5.5451775f;
constexpr float muLaw = 255.0f;

// Highest cutoff handed to JUCE: it asserts on anything at or above Nyquist.
constexpr double maxCutoffShareOfRate = 0.45;

float signOf (float v) noexcept
{
    return v < 0.0f ? -1.0f : 1.0f;
}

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

/** The companded quantiser's output for the level `index` (a whole number of steps). */
float decodeLevel (float index, float levelStep) noexcept
{
    const float r = index * levelStep;
    return signOf (r) * (std::exp (std::abs (r) * ln256) - 1.0f) / muLaw;
}

// JUCE's state-variable filter's default resonance, and its snap to zero.
const float resonance = static_cast<float> (1.0 / std::sqrt (2.0));

void snapToZero (float& value) noexcept
{
    if (! (value < -1.0e-8f || value > 1.0e-8f))
        value = 0.0f;
}

// Samples a pass keeps in locals at a time.
constexpr int chunkLength = 64;
} // namespace

LofiProcessor::LofiProcessor() = default;

LofiProcessor::~LofiProcessor() = default;

void LofiProcessor::prepare (double newSampleRate, juce::uint32 maximumBlockSize, int numChannels)
{
    juce::ignoreUnused (maximumBlockSize);
    preparedChannels = juce::jmax (numChannels, 1);
    for (auto* filter : { &highPass, &lowPass })
    {
        filter->s1.assign ((size_t) preparedChannels, 0.0f);
        filter->s2.assign ((size_t) preparedChannels, 0.0f);
    }
    for (auto& channel : channels)
    {
        channel.sampleRate = newSampleRate;
        channel.holdCounter = 0.0f;
    }
    sampleRate = newSampleRate;
    reset();
}

void LofiProcessor::reset() noexcept
{
    highPass.reset();
    lowPass.reset();
    for (auto& channel : channels)
        channel.holdCounter = 0.0f;
}

void LofiProcessor::process (juce::AudioBuffer<float>& buffer, const LofiSettings& settings) noexcept
{
    // A NaN from a broken host or state must never reach the output.
    const auto s = withFiniteValues (settings);
    const int characterChannels = juce::jmin (buffer.getNumChannels(), (int) channels.size());

    applyDrive (buffer, characterChannels, s.drive);

    if (s.on)
        applyCrusher (buffer, characterChannels, s);

    applyFilters (buffer, s);
}

void LofiProcessor::applyDrive (juce::AudioBuffer<float>& buffer, int numChannels, float drive) noexcept
{
    const float d = juce::jmin (drive / 100.0f, 1.0f);
    if (! (d > 0.0001f))
        return;

    DriveCurve curve;
    curve.k = 7.0f * d + 1.0f;
    curve.norm = 1.0f / std::tanh (curve.k);
    curve.wet = juce::jmin (20.0f * d, 1.0f);

    // Asymmetric stage: the positive half is pushed harder than the negative one.
    curve.asymmetric = d > 0.001f;
    curve.lift[0] = 1.0f + 0.45f * d * 0.35f;
    curve.lift[1] = 1.0f + 0.45f * d;
    for (int side = 0; side < 2; ++side)
        curve.liftNorm[side] = 1.0f / std::tanh (curve.lift[side]);

    // Extra stage above 45 %: a biased tanh, re-centred and scaled back to unity slope at zero.
    curve.extra = d > 0.45f;
    const float e = (d - 0.45f) / 0.55f;
    curve.g = 2.6f * e + 1.0f;
    curve.bias = 0.24f * e;
    curve.t0 = std::tanh (curve.bias * curve.g);
    curve.extraScale = (1.0f - 0.3f * e) / ((1.0f - curve.t0 * curve.t0) * curve.g);
    curve.extraAmount = 0.9f * e;

    for (int c = 0; c < numChannels; ++c)
        driveSamples (curve, buffer.getWritePointer (c), buffer.getNumSamples());
}

void LofiProcessor::applyCrusher (juce::AudioBuffer<float>& buffer, int numChannels, const LofiSettings& s) noexcept
{
    const int bits = juce::jlimit (2, 16, s.bits);
    levels = std::ldexp (1.0f, bits - 1);
    levelStep = 1.0f / levels;
    hardBits = s.hardBits ? 1 : 0;
    if (hardBits == 0 && levels <= (float) maxDecodedLevels && decodedLevels != levels)
        tabulateDecoding();

    const float wet = juce::jlimit (0.0f, 1.0f, s.mix / 100.0f);
    const bool sampleAndHold = s.rate < 0.999 * sampleRate;
    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = channels[(size_t) c];
        state.holdPeriod = (float) (state.sampleRate / juce::jmax (s.rate, 10.0f));
        crushChannel (state, buffer.getWritePointer (c), buffer.getNumSamples(), sampleAndHold, wet);
    }
}

void LofiProcessor::crushChannel (ChannelState& state, float* data, int numSamples, bool sampleAndHold, float wet) const noexcept
{
    const float dry = 1.0f - wet;
    // The hold in locals: the block's stores could otherwise alias them. A held value is quantised
    // once when it is captured, not on every sample it is held.
    float counter = state.holdCounter, held = state.heldValue;
    const float period = state.holdPeriod;
    float heldQuantised = quantise (juce::jlimit (-1.0f, 1.0f, held));
    float crushed[chunkLength];
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = juce::jmin (chunkLength, numSamples - start);
        float* x = data + start;
        if (sampleAndHold)
        {
            for (int i = 0; i < n; ++i)
            {
                // The fraction carries over, so the average hold length is exactly the period,
                // across block boundaries too.
                counter += 1.0f;
                if (counter >= period)
                {
                    held = x[i];
                    counter -= period;
                    heldQuantised = quantise (juce::jlimit (-1.0f, 1.0f, held));
                }
                crushed[i] = heldQuantised;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                crushed[i] = quantise (juce::jlimit (-1.0f, 1.0f, x[i]));
        }
        // Written as a crossfade so that full wet gives exactly the crushed value.
        for (int i = 0; i < n; ++i)
            x[i] = crushed[i] * wet + x[i] * dry;
    }
    state.holdCounter = counter;
    state.heldValue = held;
}

float LofiProcessor::quantise (float v) const noexcept
{
    if (hardBits == 1)
        return roundHalfAway (v * levels) * levelStep;

    if (decodedLevels == levels)
        return quantiseByTable (v);
    const float companded = signOf (v) * std::log (1.0f + muLaw * std::abs (v)) * oneOverLn256;
    return decodeLevel (roundHalfAway (companded * levels), levelStep);
}

float LofiProcessor::quantiseByTable (float v) const noexcept
{
    // The sign only negates the companded value and rounding half away from zero is symmetric,
    // so the magnitude is rounded alone, without branches on the sign or the fraction (both as
    // random as the signal).
    const float scaled = std::log (1.0f + muLaw * std::abs (v)) * oneOverLn256 * levels;
    const int whole = (int) scaled;
    // Clamped so that not even a NaN sample can read outside the table.
    const int index = juce::jlimit (0, (int) decodedLevels, whole + (scaled - (float) whole >= 0.5f ? 1 : 0));
    // Negated, a level decodes to its value negated, exactly; level 0 decodes as +0 either way.
    const auto negative = (uint32_t) (v < 0.0f && index > 0);
    uint32_t bits;
    std::memcpy (&bits, &decoded[(size_t) index], sizeof (bits));
    bits ^= negative << 31;
    float q;
    std::memcpy (&q, &bits, sizeof (q));
    return q;
}

void LofiProcessor::tabulateDecoding() noexcept
{
    // Once per change of the bit depth: up to 2049 exponentials instead of one per captured sample.
    for (int m = 0; m <= (int) levels; ++m)
        decoded[(size_t) m] = decodeLevel ((float) m, levelStep);
    decodedLevels = levels;
}

void LofiProcessor::applyFilters (juce::AudioBuffer<float>& buffer, const LofiSettings& s) noexcept
{
    const bool highPassOn = s.highPassHz > 20.5f;
    const bool lowPassOn = s.lowPassHz < 19500.0f;
    const auto maxCutoff = (float) (maxCutoffShareOfRate * sampleRate);
    if (highPassOn)
        highPass.setCutoff (juce::jmin (juce::jmax (s.highPassHz, 20.0f), maxCutoff), sampleRate);
    else
        highPass.reset();
    if (lowPassOn)
        lowPass.setCutoff (juce::jmin (juce::jmax (s.lowPassHz, 200.0f), maxCutoff), sampleRate);
    else
        lowPass.reset();

    const int numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    auto* const* data = buffer.getArrayOfWritePointers();
    const int n = buffer.getNumSamples();
    if (highPassOn && lowPassOn)
        filterChannels<true, true> (data, numChannels, n);
    else if (highPassOn)
        filterChannels<true, false> (data, numChannels, n);
    else if (lowPassOn)
        filterChannels<false, true> (data, numChannels, n);
    if (highPassOn)
        highPass.snapToZero();
    if (lowPassOn)
        lowPass.snapToZero();
}

template <bool highPassOn, bool lowPassOn>
void LofiProcessor::filterChannels (float* const* data, int numChannels, int numSamples) noexcept
{
    // Both filters and two channels in one pass over the block, their states in locals: four
    // independent recurrences, so the processor can overlap their dependency chains. Each step
    // is the filter's, term for term.
    const auto step = [] (const StateVariableFilter& f, float x, float& s1, float& s2, bool highPassOut) {
        const float yHP = f.h * (x - s1 * (f.g + f.r2) - s2);
        const float yBP = yHP * f.g + s1;
        s1 = yHP * f.g + yBP;
        const float yLP = yBP * f.g + s2;
        s2 = yBP * f.g + yLP;
        return highPassOut ? yHP : yLP;
    };
    for (int first = 0; first < numChannels; first += 2)
    {
        const int count = juce::jmin (2, numChannels - first);
        float hp1[2], hp2[2], lp1[2], lp2[2];
        for (int c = 0; c < count; ++c)
        {
            hp1[c] = highPass.s1[(size_t) (first + c)];
            hp2[c] = highPass.s2[(size_t) (first + c)];
            lp1[c] = lowPass.s1[(size_t) (first + c)];
            lp2[c] = lowPass.s2[(size_t) (first + c)];
        }
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < count; ++c)
            {
                float x = data[first + c][i];
                if constexpr (highPassOn)
                    x = step (highPass, x, hp1[c], hp2[c], true);
                if constexpr (lowPassOn)
                    x = step (lowPass, x, lp1[c], lp2[c], false);
                data[first + c][i] = x;
            }
        for (int c = 0; c < count; ++c)
        {
            highPass.s1[(size_t) (first + c)] = hp1[c];
            highPass.s2[(size_t) (first + c)] = hp2[c];
            lowPass.s1[(size_t) (first + c)] = lp1[c];
            lowPass.s2[(size_t) (first + c)] = lp2[c];
        }
    }
}

void LofiProcessor::StateVariableFilter::setCutoff (float cutoffHz, double rate) noexcept
{
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffHz / rate));
    r2 = static_cast<float> (1.0 / resonance);
    h = static_cast<float> (1.0 / (1.0 + r2 * g + g * g));
}

void LofiProcessor::StateVariableFilter::reset() noexcept
{
    std::fill (s1.begin(), s1.end(), 0.0f);
    std::fill (s2.begin(), s2.end(), 0.0f);
}

void LofiProcessor::StateVariableFilter::snapToZero() noexcept
{
    for (auto* states : { &s1, &s2 })
        for (auto& state : *states)
            qv::snapToZero (state);
}
} // namespace qv
