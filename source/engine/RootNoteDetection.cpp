#include "engine/RootNoteDetection.h"

#include "engine/SampleData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace qv
{
namespace
{
constexpr int minimumRegion = 4096;
constexpr int windowSize = 2048;
constexpr int maxLagLimit = 2046;
constexpr double windowFractions[] = { 0.1, 0.22, 0.34, 0.46, 0.58, 0.7, 0.82 };

/** The mean of all channels of a buffer, frame by frame from a start frame. */
class ChannelMean
{
public:
    ChannelMean (const juce::AudioBuffer<float>& buffer, int startFrame) noexcept
        : channels (buffer.getArrayOfReadPointers()),
          numChannels (buffer.getNumChannels()),
          start (startFrame),
          scale (1.0f / (float) juce::jmax (1, buffer.getNumChannels()))
    {}

    float operator[] (int i) const noexcept
    {
        float sum = 0.0f;

        for (int ch = 0; ch < numChannels; ++ch)
            sum += channels[ch][start + i];

        return sum * scale;
    }

private:
    const float* const* channels;
    int numChannels;
    int start;
    float scale;
};

/** Above 48 kHz the difference sum has too few terms (none at all beyond about 51 kHz), so such
    input is low-passed and decimated by the smallest whole factor that brings it to 48 kHz or
    below. */
constexpr double highestDirectRate = 48000.0;

/** The detector's level reference is the largest magnitude among every 16th value of the region:
    below 0.0001 the region counts as silent, and a window below 5 % of it in RMS is skipped. */
constexpr int peakStride = 16;
constexpr float silenceThreshold = 0.0001f;
constexpr double quietWindowShare = 0.05;

/** The channel mean low-passed and decimated, computed on demand: the detector reads seven
    windows of 2,048 values, and filtering the whole region for them would cost far more than the
    detection itself. Every value is the same sum over the same taps, in the same order, as a
    fully decimated copy would hold, so the detected notes do not change. */
class DecimatedChannelMean
{
public:
    DecimatedChannelMean (const juce::AudioBuffer<float>& buffer, int start, int regionLength, int decimationFactor)
        : x (buffer, start),
          length (regionLength),
          factor (decimationFactor),
          half (12 * decimationFactor),
          taps (designTaps (half, decimationFactor))
    {}

    /** Frames of the decimated signal. */
    int size() const noexcept { return length / factor; }

    float operator[] (int k) const noexcept
    {
        const int centre = k * factor;
        // Near the region's edges the filter repeats the edge frames.
        const bool interior = centre - half >= 0 && centre + half <= length - 1;
        double acc = 0.0;

        for (int m = -half; m <= half; ++m)
            acc += taps[(size_t) (m + half)] * x[interior ? centre + m : juce::jlimit (0, length - 1, centre + m)];

        return (float) acc;
    }

    /** At least the magnitude of any value: the taps' absolute sum times the largest sample,
        widened for the rounding of the sums. */
    float upperBound (const juce::AudioBuffer<float>& buffer, int start) const noexcept
    {
        float largest = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch, start), length);
            largest = juce::jmax (largest, -range.getStart(), range.getEnd());
        }

        double tapMagnitude = 0.0;

        for (float tap : taps)
            tapMagnitude += std::abs (tap);

        return (float) (tapMagnitude * largest * 1.001);
    }

private:
    /** A Blackman-windowed sinc with its cutoff below the new Nyquist frequency, summing to 1. */
    static std::vector<float> designTaps (int half, int factor)
    {
        const double cutoff = 0.4 / factor; // cycles per input frame
        std::vector<float> taps ((size_t) (2 * half + 1));
        double tapSum = 0.0;

        for (int m = -half; m <= half; ++m)
        {
            const double phase = juce::MathConstants<double>::twoPi * cutoff * m;
            const double sinc = m == 0 ? 1.0 : std::sin (phase) / phase;
            const double position = (double) (m + half) / (2 * half);
            const double blackman = 0.42 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * position)
                                    + 0.08 * std::cos (2.0 * juce::MathConstants<double>::twoPi * position);
            taps[(size_t) (m + half)] = (float) (sinc * blackman);
            tapSum += sinc * blackman;
        }

        for (auto& tap : taps)
            tap = (float) (tap / tapSum);

        return taps;
    }

    ChannelMean x;
    int length;
    int factor;
    int half;
    std::vector<float> taps;
};

template <typename Signal>
float peakOf (const Signal& x, int length) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < length; i += peakStride)
        peak = juce::jmax (peak, std::abs (x[i]));

    return peak;
}

/** The peak of a signal read directly. */
class KnownPeak
{
public:
    explicit KnownPeak (float peakValue) noexcept : value (peakValue) {}

    bool isBelow (float threshold) const noexcept { return value < threshold; }
    bool scaledIsAbove (double scale, double level) const noexcept { return scale * value > level; }

private:
    float value;
};

/** The peak of the decimated signal, known first only between bounds: the largest of a sparse
    set of its values, and an upper bound from the raw samples. Most comparisons are settled by
    the bounds; only one they cannot settle filters every 16th value of the region. */
class BoundedPeak
{
public:
    BoundedPeak (const DecimatedChannelMean& decimated, const juce::AudioBuffer<float>& buffer, int start)
        : signal (decimated), upper (decimated.upperBound (buffer, start))
    {
        // About a thousand of the values the peak covers, spread over the region.
        const int step = peakStride * juce::jmax (1, signal.size() / (peakStride * 1024));

        for (int k = 0; k < signal.size(); k += step)
            lower = juce::jmax (lower, std::abs (signal[k]));
    }

    bool isBelow (float threshold)
    {
        if (upper < threshold)
            return true;
        if (lower >= threshold)
            return false;
        return exact() < threshold;
    }

    bool scaledIsAbove (double scale, double level)
    {
        if (scale * lower > level)
            return true;
        if (scale * upper <= level)
            return false;
        return scale * exact() > level;
    }

private:
    float exact()
    {
        if (! exactValue)
            exactValue = peakOf (signal, signal.size());
        return *exactValue;
    }

    const DecimatedChannelMean& signal;
    float lower = 0.0f;
    float upper;
    std::optional<float> exactValue;
};

/** The lag with the deepest dip of the normalised difference, or -1 when there is none. */
int chooseLag (const std::array<double, maxLagLimit + 1>& c, int minLag, int maxLag) noexcept
{
    for (int t = minLag; t <= maxLag; ++t)
    {
        if (c[(size_t) t] < 0.15)
        {
            while (t + 1 <= maxLag && c[(size_t) t + 1] < c[(size_t) t])
                ++t;

            return t;
        }
    }

    int best = minLag;

    for (int t = minLag + 1; t <= maxLag; ++t)
        if (c[(size_t) t] < c[(size_t) best])
            best = t;

    return c[(size_t) best] < 0.3 ? best : -1;
}

/** True when enough of the window's energy lies below about twice the found frequency, which
    rejects dips caused by overtones or noise. */
bool passesPeriodicityCheck (const std::array<double, windowSize>& w, double f0, double sampleRate) noexcept
{
    const double a = 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 1.8 * f0 / sampleRate);
    double y1 = 0.0, y2 = 0.0, y3 = 0.0, y4 = 0.0;
    double filteredEnergy = 0.0, energy = 0.0;

    for (double v : w)
    {
        y1 += (v - y1) * a;
        y2 += (y1 - y2) * a;
        y3 += (y2 - y3) * a;
        y4 += (y3 - y4) * a;
        filteredEnergy += y4 * y4;
        energy += v * v;
    }

    return energy > 0.0 && filteredEnergy / energy >= 0.06;
}

/** One window's pitch as a fractional MIDI note, or nothing. */
template <typename Signal, typename Peak>
std::optional<double> estimateWindow (const Signal& x, int windowStart, Peak& peak, int minLag, int maxLag, double sampleRate)
{
    std::array<double, windowSize> w;
    double energy = 0.0;

    for (int j = 0; j < windowSize; ++j)
    {
        w[(size_t) j] = x[windowStart + j];
        energy += w[(size_t) j] * w[(size_t) j];
    }

    if (peak.scaledIsAbove (quietWindowShare, std::sqrt (energy / windowSize)))
        return {};

    // Every lagged read x[windowStart + t + j] stays below windowStart + 2047, inside the window.
    const int terms = windowSize - maxLag - 1;
    std::array<double, maxLagLimit + 1> d {};
    std::array<double, maxLagLimit + 1> c {};
    c[0] = 1.0;
    double runningSum = 0.0;

    for (int t = 1; t <= maxLag; ++t)
    {
        double sum = 0.0;

        for (int j = 0; j < terms; ++j)
        {
            const double diff = w[(size_t) j] - w[(size_t) (j + t)];
            sum += diff * diff;
        }

        d[(size_t) t] = sum;
        runningSum += sum;
        c[(size_t) t] = runningSum > 0.0 ? t * sum / runningSum : 1.0;
    }

    const int t = chooseLag (c, minLag, maxLag);

    if (t <= minLag || t >= maxLag)
        return {};

    const double before = d[(size_t) t - 1], centre = d[(size_t) t], after = d[(size_t) t + 1];
    const double den = before - 2.0 * centre + after;
    const double shift = std::abs (den) > 1e-12 ? (before - after) * 0.5 / den : 0.0;
    const double f0 = sampleRate / (t + shift);

    if (f0 < 25.0 || f0 > 2500.0 || ! passesPeriodicityCheck (w, f0, sampleRate))
        return {};

    return 69.0 + 12.0 * std::log2 (f0 / 440.0);
}

template <typename Signal, typename Peak>
std::optional<int> detectInRegion (const Signal& x, int length, double sampleRate, Peak& peak)
{
    if (length < minimumRegion || ! (sampleRate > 0.0))
        return {};

    if (peak.isBelow (silenceThreshold))
        return {};

    const int minLag = juce::jmax ((int) (sampleRate / 2500.0), 2);
    const int maxLag = juce::jmin ((int) (sampleRate / 25.0), maxLagLimit);

    if (maxLag <= minLag + 2)
        return {};

    std::vector<double> estimates;

    for (double fraction : windowFractions)
    {
        const int windowStart = (int) (length * fraction);

        if (windowStart + windowSize + maxLag >= length)
            continue;

        if (auto estimate = estimateWindow (x, windowStart, peak, minLag, maxLag, sampleRate))
            estimates.push_back (*estimate);
    }

    return findConsensusNote (std::move (estimates));
}

double roundHalfToEven (double value) noexcept
{
    const double lower = std::floor (value);
    const double fraction = value - lower;

    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (lower, 2.0) != 0.0))
        return lower + 1.0;

    return lower;
}
} // namespace

std::optional<int> detectRootNote (const SampleData& sample, int startFrame, int endFrame)
{
    const int total = sample.buffer.getNumSamples();
    const int start = juce::jlimit (0, total, startFrame);
    const int end = juce::jmax (start, endFrame < 1 ? total : juce::jmin (total, endFrame));
    const int length = end - start;
    const double sampleRate = sample.sampleRate;

    if (length < minimumRegion || ! (sampleRate > 0.0) || sample.buffer.getNumChannels() < 1)
        return {};

    if (sampleRate <= highestDirectRate)
    {
        const ChannelMean x (sample.buffer, start);
        KnownPeak peak (peakOf (x, length));
        return detectInRegion (x, length, sampleRate, peak);
    }

    const int factor = (int) std::ceil (sampleRate / highestDirectRate);
    const DecimatedChannelMean decimated (sample.buffer, start, length, factor);
    BoundedPeak peak (decimated, sample.buffer, start);
    return detectInRegion (decimated, decimated.size(), sampleRate / factor, peak);
}

std::optional<int> findConsensusNote (std::vector<double> estimates)
{
    const int count = (int) estimates.size();

    if (count < 2)
        return {};

    std::sort (estimates.begin(), estimates.end());
    int bestStart = 0, bestLength = 0;

    for (int i = 0; i < count; ++i)
    {
        int length = 1;

        while (i + length < count && estimates[(size_t) (i + length)] - estimates[(size_t) i] < 0.5)
            ++length;

        if (length > bestLength)
        {
            bestStart = i;
            bestLength = length;
        }
    }

    if (bestLength < 2 || 2 * bestLength < count + 2)
        return {};

    const auto note = (int) roundHalfToEven (estimates[(size_t) (bestStart + bestLength / 2)]);

    if (note < 12 || note > 108)
        return {};

    return note;
}
} // namespace qv
