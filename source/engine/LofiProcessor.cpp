#include "engine/LofiProcessor.h"

#include <cmath>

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

/** tanh within a few ulps of std::tanh at a fraction of its cost (the drive runs up to three per
    sample). Small arguments take the odd Taylor series, whose next term is below float precision
    there; larger ones (1 - e) / (1 + e) with e = exp(-2|x|), free of cancellation above 0.1. */
float tanhOf (float x) noexcept
{
    const float a = std::abs (x);
    if (a < 0.1f)
    {
        const float x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f))));
    }
    const float e = std::exp (-2.0f * a);
    const float t = (1.0f - e) / (1.0f + e);
    return x < 0.0f ? -t : t;
}
} // namespace

LofiProcessor::LofiProcessor()
{
    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
}

LofiProcessor::~LofiProcessor() = default;

void LofiProcessor::prepare (double newSampleRate, juce::uint32 maximumBlockSize, int numChannels)
{
    filterChannels = juce::jmax (numChannels, 1);
    const juce::dsp::ProcessSpec spec { newSampleRate, maximumBlockSize, (juce::uint32) filterChannels };
    highPass.prepare (spec);
    lowPass.prepare (spec);
    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);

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

    if (s.highPassHz > 20.5f)
        applyFilter (highPass, buffer, juce::jmax (s.highPassHz, 20.0f));
    else
        highPass.reset();

    if (s.lowPassHz < 19500.0f)
        applyFilter (lowPass, buffer, juce::jmax (s.lowPassHz, 200.0f));
    else
        lowPass.reset();
}

void LofiProcessor::applyDrive (juce::AudioBuffer<float>& buffer, int numChannels, float drive) noexcept
{
    const float d = juce::jmin (drive / 100.0f, 1.0f);
    if (! (d > 0.0001f))
        return;

    const float k = 7.0f * d + 1.0f;
    const float norm = 1.0f / std::tanh (k);
    const float wet = juce::jmin (20.0f * d, 1.0f);

    // Asymmetric stage: the positive half is pushed harder than the negative one.
    const bool asymmetric = d > 0.001f;
    const float lift[2] = { 1.0f + 0.45f * d * 0.35f, 1.0f + 0.45f * d };
    const float liftNorm[2] = { 1.0f / std::tanh (lift[0]), 1.0f / std::tanh (lift[1]) };

    // Extra stage above 45 %: a biased tanh, re-centred and scaled back to unity slope at zero.
    const bool extra = d > 0.45f;
    const float e = (d - 0.45f) / 0.55f;
    const float g = 2.6f * e + 1.0f;
    const float bias = 0.24f * e;
    const float t0 = std::tanh (bias * g);
    const float extraScale = (1.0f - 0.3f * e) / ((1.0f - t0 * t0) * g);
    const float extraAmount = 0.9f * e;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = data[i];
            float y = tanhOf (k * x);
            if (asymmetric)
            {
                const int side = y > 0.0f ? 1 : 0;
                y = tanhOf (lift[side] * y) * liftNorm[side];
            }
            if (extra)
            {
                const float t1 = tanhOf ((y + bias) * g);
                y += ((t1 - t0) * extraScale - y) * extraAmount;
            }
            data[i] = (y * norm - x) * wet + x;
        }
    }
}

void LofiProcessor::applyCrusher (juce::AudioBuffer<float>& buffer, int numChannels, const LofiSettings& s) noexcept
{
    const int bits = juce::jlimit (2, 16, s.bits);
    levels = std::ldexp (1.0f, bits - 1);
    levelStep = 1.0f / levels;
    hardBits = s.hardBits ? 1 : 0;

    const float wet = juce::jlimit (0.0f, 1.0f, s.mix / 100.0f);
    const float dry = 1.0f - wet;
    const bool sampleAndHold = s.rate < 0.999 * sampleRate;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = channels[(size_t) c];
        state.holdPeriod = (float) (state.sampleRate / juce::jmax (s.rate, 10.0f));

        // A held value is quantised once when it is captured, not on every sample it is held.
        float heldQuantised = quantise (juce::jlimit (-1.0f, 1.0f, state.heldValue));
        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = data[i];
            float q;
            if (sampleAndHold)
            {
                // The fraction carries over, so the average hold length is exactly holdPeriod,
                // across block boundaries too.
                state.holdCounter += 1.0f;
                if (state.holdCounter >= state.holdPeriod)
                {
                    state.heldValue = x;
                    state.holdCounter -= state.holdPeriod;
                    heldQuantised = quantise (juce::jlimit (-1.0f, 1.0f, x));
                }
                q = heldQuantised;
            }
            else
            {
                q = quantise (juce::jlimit (-1.0f, 1.0f, x));
            }
            // Written as a crossfade so that full wet gives exactly the crushed value.
            data[i] = q * wet + x * dry;
        }
    }
}

float LofiProcessor::quantise (float v) const noexcept
{
    if (hardBits == 1)
        return std::round (v * levels) * levelStep;

    const float companded = signOf (v) * std::log (1.0f + muLaw * std::abs (v)) * oneOverLn256;
    const float r = std::round (companded * levels) * levelStep;
    return signOf (r) * (std::exp (std::abs (r) * ln256) - 1.0f) / muLaw;
}

void LofiProcessor::applyFilter (juce::dsp::StateVariableTPTFilter<float>& filter, juce::AudioBuffer<float>& buffer,
                                 float cutoffHz) noexcept
{
    filter.setCutoffFrequency (juce::jmin (cutoffHz, (float) (maxCutoffShareOfRate * sampleRate)));

    // Channels side by side: their filter states are independent, so the processor can overlap
    // the channels' dependency chains.
    const int numChannels = juce::jmin (buffer.getNumChannels(), filterChannels);
    auto* const* data = buffer.getArrayOfWritePointers();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < numChannels; ++c)
            data[c][i] = filter.processSample (c, data[c][i]);
    filter.snapToZero();
}
} // namespace qv
