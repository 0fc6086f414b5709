#pragma once

// Measurements of rendered audio for tests: level, pitch and spectrum. Builds for the host tests
// too, so it names none of the program's classes.
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace qv::test
{
inline float peak (const float* x, int n)
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

inline double rms (const float* x, int n)
{
    if (n <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / n);
}

/** RMS of the first channel over [start, start + length). */
inline double rms (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    return rms (buffer.getReadPointer (0, start), length);
}

/** Mean frequency over [start, start + length) from interpolated upward zero crossings. */
inline double zeroCrossingFrequency (const float* x, int start, int length, double sampleRate)
{
    double first = -1.0, lastCrossing = -1.0;
    int crossings = 0;
    for (int i = start + 1; i < start + length; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double at = (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            lastCrossing = at;
        }
    }
    return crossings > 0 ? crossings * sampleRate / (lastCrossing - first) : 0.0;
}

inline double toDecibels (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-30));
}

/** Power spectrum (|X|^2) of a Blackman-Harris windowed, zero-padded signal. Bin k is at
    k * sampleRate / (2 * result.size()). */
inline std::vector<double> powerSpectrum (const float* x, int n, int padFactor = 4)
{
    int order = 0;
    while ((1 << order) < n * padFactor)
        ++order;
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) size * 2, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / (double) (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos (2 * juce::MathConstants<double>::pi * t)
                         + 0.14128 * std::cos (4 * juce::MathConstants<double>::pi * t)
                         - 0.01168 * std::cos (6 * juce::MathConstants<double>::pi * t);
        data[(size_t) i] = (float) (x[i] * w);
    }
    fft.performFrequencyOnlyForwardTransform (data.data(), true);
    std::vector<double> power ((size_t) size / 2);
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = (double) data[k] * data[k];
    return power;
}

/** Frequency of the strongest spectral peak, refined by parabolic interpolation of log power. */
inline double dominantFrequency (const float* x, int n, double sampleRate, double minHz = 20.0)
{
    const auto power = powerSpectrum (x, n);
    const double binHz = sampleRate / (2.0 * (double) power.size());
    size_t best = std::max<size_t> (1, (size_t) (minHz / binHz));
    for (size_t k = best; k + 1 < power.size(); ++k)
        if (power[k] > power[best])
            best = k;
    if (best == 0 || best + 1 >= power.size())
        return best * binHz;
    const double a = std::log (power[best - 1] + 1e-30), b = std::log (power[best] + 1e-30),
                 c = std::log (power[best + 1] + 1e-30);
    const double offset = 0.5 * (a - c) / (a - 2 * b + c);
    return ((double) best + offset) * binHz;
}

/** Share of the signal's spectral energy that lies between lowHz and highHz (0..1). */
inline double bandEnergyFraction (const float* x, int n, double sampleRate, double lowHz, double highHz)
{
    const auto power = powerSpectrum (x, n);
    const double binHz = sampleRate / (2.0 * (double) power.size());
    double inBand = 0.0, total = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
    {
        total += power[k];
        const double f = (double) k * binHz;
        if (f >= lowHz && f <= highHz)
            inBand += power[k];
    }
    return total > 0.0 ? inBand / total : 0.0;
}

/** Strongest power within +-widthHz of a frequency, in dB relative to the strongest peak overall. */
inline double relativeLevelAt (const float* x, int n, double sampleRate, double hz, double widthHz = 50.0)
{
    const auto power = powerSpectrum (x, n);
    const double binHz = sampleRate / (2.0 * (double) power.size());
    double overall = 0.0, local = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
    {
        overall = std::max (overall, power[k]);
        if (std::abs ((double) k * binHz - hz) <= widthHz)
            local = std::max (local, power[k]);
    }
    return 10.0 * std::log10 (std::max (local, 1e-300) / std::max (overall, 1e-300));
}
} // namespace qv::test
