#include "engine/RootNote.h"

#include "engine/SampleData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace qv
{
namespace
{
//==============================================================================
// File-name rule

bool isTokenCharacter (juce::juce_wchar c) noexcept
{
    return c == '#' || juce::CharacterFunctions::isLetterOrDigit (c);
}

std::optional<int> pitchClassOfLetter (juce::juce_wchar letter) noexcept
{
    switch (juce::CharacterFunctions::toUpperCase (letter))
    {
        case 'A': return 9;
        case 'B': return 11;
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        default:  return {};
    }
}

/** A token of 1 to 3 characters: letter, optional '#' or lower-case 'b', optional octave digit. */
std::optional<int> noteFromToken (const std::vector<juce::juce_wchar>& token)
{
    if (token.empty() || token.size() > 3)
        return {};

    auto pitchClass = pitchClassOfLetter (token[0]);

    if (! pitchClass)
        return {};

    int note = *pitchClass;
    size_t next = 1;

    if (token.size() > 1 && (token[1] == '#' || token[1] == 'b'))
    {
        note += token[1] == '#' ? 1 : -1;
        next = 2;
    }

    int octave = 3;

    if (next < token.size())
    {
        const auto digit = token[next];

        if (token.size() - next != 1 || digit < '0' || digit > '9')
            return {};

        octave = (int) (digit - '0');
    }

    note += 12 * octave + 24;

    if (note >= 128)
        return {};

    return note;
}

//==============================================================================
// Pitch detection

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
    {
    }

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

/** Mono samples in memory (the decimated signal). */
struct MonoSignal
{
    const float* data;

    float operator[] (int i) const noexcept { return data[i]; }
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
template <typename Signal>
std::optional<double> estimateWindow (const Signal& x, int windowStart, float peak, int minLag, int maxLag,
                                      double sampleRate)
{
    std::array<double, windowSize> w;
    double energy = 0.0;

    for (int j = 0; j < windowSize; ++j)
    {
        w[(size_t) j] = x[windowStart + j];
        energy += w[(size_t) j] * w[(size_t) j];
    }

    if (std::sqrt (energy / windowSize) < 0.05 * peak)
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

template <typename Signal>
std::optional<int> detectInRegion (const Signal& x, int length, double sampleRate)
{
    if (length < minimumRegion || ! (sampleRate > 0.0))
        return {};

    float peak = 0.0f;

    for (int i = 0; i < length; i += 16)
        peak = juce::jmax (peak, std::abs (x[i]));

    if (peak < 0.0001f)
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

/** Above 48 kHz the difference sum has too few terms (none at all beyond about 51 kHz), so such
    input is low-passed and decimated by the smallest whole factor that brings it to 48 kHz or
    below. */
constexpr double highestDirectRate = 48000.0;

std::vector<float> decimateChannelMean (const juce::AudioBuffer<float>& buffer, int start, int length, int factor)
{
    const int half = 12 * factor;
    const double cutoff = 0.4 / factor;   // cycles per input frame, below the new Nyquist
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

    const ChannelMean x (buffer, start);
    std::vector<float> decimated ((size_t) (length / factor));

    for (size_t k = 0; k < decimated.size(); ++k)
    {
        const int centre = (int) k * factor;
        double acc = 0.0;

        for (int m = -half; m <= half; ++m)
            acc += taps[(size_t) (m + half)] * x[juce::jlimit (0, length - 1, centre + m)];

        decimated[k] = (float) acc;
    }

    return decimated;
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

juce::String getRootNoteSourceLabel (RootNoteSource source)
{
    switch (source)
    {
        case RootNoteSource::savedMetadata:  return "SAVED";
        case RootNoteSource::fileName:       return "FILENAME";
        case RootNoteSource::detected:       return "DETECTED";
        case RootNoteSource::manualOverride: return "MANUAL";
        case RootNoteSource::defaultNote:    break;
    }

    return "NO PITCH";
}

juce::String getNoteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

std::optional<int> rootNoteFromFileName (const juce::String& name)
{
    std::optional<int> result;
    std::vector<juce::juce_wchar> token;
    const auto text = name + " ";

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (isTokenCharacter (c))
        {
            token.push_back (c);
            continue;
        }

        if (auto note = noteFromToken (token))
            result = note;

        token.clear();
    }

    return result;
}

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
        return detectInRegion (ChannelMean (sample.buffer, start), length, sampleRate);

    const int factor = (int) std::ceil (sampleRate / highestDirectRate);
    const auto decimated = decimateChannelMean (sample.buffer, start, length, factor);
    return detectInRegion (MonoSignal { decimated.data() }, (int) decimated.size(), sampleRate / factor);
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
