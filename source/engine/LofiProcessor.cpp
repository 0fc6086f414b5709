#include "engine/LofiProcessor.h"

#include <cmath>

namespace qv
{
namespace
{
// Highest cutoff handed to JUCE: it asserts on anything at or above Nyquist.
constexpr double maxCutoffShareOfRate = 0.45;

// JUCE's state-variable filter's default resonance, and its snap to zero.
const float resonance = static_cast<float> (1.0 / std::sqrt (2.0));

void snapToZero (float& value) noexcept
{
    if (! (value < -1.0e-8f || value > 1.0e-8f))
        value = 0.0f;
}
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
    crusher.prepare (newSampleRate);
    sampleRate = newSampleRate;
    reset();
}

void LofiProcessor::reset() noexcept
{
    highPass.reset();
    lowPass.reset();
    crusher.reset();
}

void LofiProcessor::process (juce::AudioBuffer<float>& buffer, const LofiSettings& settings) noexcept
{
    // A NaN from a broken host or state must never reach the output.
    const auto s = withFiniteValues (settings);
    const int characterChannels = juce::jmin (buffer.getNumChannels(), 2);

    applyDrive (buffer, characterChannels, s.drive);

    if (s.on)
        crusher.process (buffer.getArrayOfWritePointers(), characterChannels, buffer.getNumSamples(), s);

    applyFilters (buffer, s);
}

void LofiProcessor::applyDrive (juce::AudioBuffer<float>& buffer, int numChannels, float drive) noexcept
{
    const float d = juce::jmin (drive / 100.0f, 1.0f);
    if (! (d > 0.0001f))
        return;

    // The curve takes four of the C library's tanh: made again only when the drive moves.
    if (d != curveDrive)
    {
        curve = makeDriveCurve (d);
        curveDrive = d;
    }
    for (int c = 0; c < numChannels; ++c)
        driveSamples (curve, buffer.getWritePointer (c), buffer.getNumSamples());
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
    // Both filters and two channels in one pass over the block, their states and coefficients in
    // locals (the block's stores could otherwise alias them): four independent recurrences, so
    // the processor can overlap their dependency chains. Each step is the filter's, term for
    // term; with both filters on, a pair of channels takes the same steps in vector lanes.
    const auto step = [] (const SvfCoefficients f, float x, float& s1, float& s2, bool highPassOut) {
        const float yHP = f.h * (x - s1 * f.gPlusR2 - s2);
        const float yBP = yHP * f.g + s1;
        s1 = yHP * f.g + yBP;
        const float yLP = yBP * f.g + s2;
        s2 = yBP * f.g + yLP;
        return highPassOut ? yHP : yLP;
    };
    const auto hp = highPass.coefficients, lp = lowPass.coefficients;
    for (int first = 0; first < numChannels; first += 2)
    {
        const int count = juce::jmin (2, numChannels - first);
        if constexpr (highPassOn && lowPassOn)
            if (count == 2
                && filterPairHighThenLow (hp, lp, { highPass.s1.data() + first, highPass.s2.data() + first },
                                          { lowPass.s1.data() + first, lowPass.s2.data() + first }, data[first],
                                          data[first + 1], numSamples))
                continue;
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
                    x = step (hp, x, hp1[c], hp2[c], true);
                if constexpr (lowPassOn)
                    x = step (lp, x, lp1[c], lp2[c], false);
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
    // Its tan is taken again only when the cutoff or the rate moves.
    if (cutoffHz == cutoff && rate == rateOfCutoff)
        return;
    cutoff = cutoffHz;
    rateOfCutoff = rate;
    const auto g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffHz / rate));
    const auto r2 = static_cast<float> (1.0 / resonance);
    coefficients = { g, static_cast<float> (1.0 / (1.0 + r2 * g + g * g)), g + r2 };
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
