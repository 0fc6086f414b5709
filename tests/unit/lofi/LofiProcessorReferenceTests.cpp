// The lofi stage against the formulas it computed sample by sample before its passes were
// vectorised: the crusher and the filters to the bit (the filters against
// juce::dsp::StateVariableTPTFilter itself), the drive within 1e-6 (-120 dB) on every SIMD target.
#include "engine/LofiProcessor.h"

#include "CrusherSettings.h"

#include <juce_dsp/juce_dsp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using qv::LofiProcessor;
using qv::LofiSettings;
using qv::test::crusherOnly;

/** tanh as the drive took it sample by sample: the odd Taylor series below 0.1, else
    (1 - e) / (1 + e) with e = exp (-2|x|) from the C library. */
float scalarTanh (float x)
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

/** The drive's formula, one sample at a time in float. */
float scalarDrive (float x, float drive)
{
    const float d = std::min (drive / 100.0f, 1.0f);
    if (! (d > 0.0001f))
        return x;
    const float k = 7.0f * d + 1.0f, norm = 1.0f / std::tanh (k), wet = std::min (20.0f * d, 1.0f);
    float y = scalarTanh (k * x);
    if (d > 0.001f)
    {
        const float lift = y > 0.0f ? 1.0f + 0.45f * d : 1.0f + 0.45f * d * 0.35f;
        y = scalarTanh (lift * y) * (1.0f / std::tanh (lift));
    }
    if (d > 0.45f)
    {
        const float e = (d - 0.45f) / 0.55f, g = 2.6f * e + 1.0f, bias = 0.24f * e;
        const float t0 = std::tanh (bias * g);
        const float t1 = scalarTanh ((y + bias) * g);
        y += ((t1 - t0) * ((1.0f - 0.3f * e) / ((1.0f - t0 * t0) * g)) - y) * (0.9f * e);
    }
    return (y * norm - x) * wet + x;
}

/** The crusher's bit reduction as it ran before, sample by sample. */
float scalarQuantise (float v, int bits, bool hardBits)
{
    const float levels = std::ldexp (1.0f, juce::jlimit (2, 16, bits) - 1), step = 1.0f / levels;
    v = juce::jlimit (-1.0f, 1.0f, v);
    if (hardBits)
        return std::round (v * levels) * step;
    const float sign = v < 0.0f ? -1.0f : 1.0f;
    const float r = std::round (sign * std::log (1.0f + 255.0f * std::abs (v)) * 0.18033688f * levels) * step;
    return (r < 0.0f ? -1.0f : 1.0f) * (std::exp (std::abs (r) * 5.5451775f) - 1.0f) / 255.0f;
}

/** The crusher and the two filters as they ran before, the filters through JUCE's own. */
class ScalarCrusherAndFilters
{
public:
    ScalarCrusherAndFilters (double rate, int numChannels) : sampleRate (rate)
    {
        const juce::dsp::ProcessSpec format { rate, 4096, (juce::uint32) numChannels };
        highPass.prepare (format);
        lowPass.prepare (format);
        highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        filterChannels = numChannels;
    }

    void process (juce::AudioBuffer<float>& buffer, const LofiSettings& s)
    {
        if (s.on)
            for (int c = 0; c < std::min (buffer.getNumChannels(), 2); ++c)
                crush (holds[(size_t) c], buffer.getWritePointer (c), buffer.getNumSamples(), s);
        const auto maxCutoff = (float) (0.45 * sampleRate);
        if (s.highPassHz > 20.5f)
            filter (highPass, buffer, std::min (std::max (s.highPassHz, 20.0f), maxCutoff));
        else
            highPass.reset();
        if (s.lowPassHz < 19500.0f)
            filter (lowPass, buffer, std::min (std::max (s.lowPassHz, 200.0f), maxCutoff));
        else
            lowPass.reset();
    }

private:
    struct Hold
    {
        float counter = 0.0f, value = 0.0f;
    };

    void crush (Hold& hold, float* data, int n, const LofiSettings& s)
    {
        const auto quantise = [&] (float v) { return scalarQuantise (v, s.bits, s.hardBits); };
        const float wet = juce::jlimit (0.0f, 1.0f, s.mix / 100.0f), dry = 1.0f - wet;
        const bool sampleAndHold = s.rate < 0.999 * sampleRate;
        const auto period = (float) (sampleRate / std::max (s.rate, 10.0f));
        for (int i = 0; i < n; ++i)
        {
            float q = quantise (data[i]);
            if (sampleAndHold)
            {
                hold.counter += 1.0f;
                if (hold.counter >= period)
                {
                    hold.value = data[i];
                    hold.counter -= period;
                }
                q = quantise (hold.value);
            }
            data[i] = q * wet + data[i] * dry;
        }
    }

    void filter (juce::dsp::StateVariableTPTFilter<float>& f, juce::AudioBuffer<float>& buffer, float cutoff)
    {
        f.setCutoffFrequency (cutoff);
        for (int c = 0; c < std::min (buffer.getNumChannels(), filterChannels); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, f.processSample (c, buffer.getSample (c, i)));
        f.snapToZero();
    }

    double sampleRate;
    int filterChannels;
    std::array<Hold, 2> holds;
    juce::dsp::StateVariableTPTFilter<float> highPass, lowPass;
};

/** Partials with noise on top, fading out so that the filters' states also decay towards zero. */
juce::AudioBuffer<float> makeInput (int channels, int frames, double rate)
{
    juce::Random random (26);
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            const double tone = std::sin (juce::MathConstants<double>::twoPi * (97.0 + 50.0 * c) * t)
                                + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 3100.0 * t);
            const double fade = i < frames / 2 ? 1.0 : 0.0;
            buffer.setSample (c, i, (float) (fade * (0.6 * tone + 0.2 * (random.nextFloat() - 0.5f))));
        }
    return buffer;
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
    {
        const float x = a.getSample (channel, i), y = b.getSample (channel, i);
        if (std::memcmp (&x, &y, sizeof (float)) != 0)
            return i;
    }
    return -1;
}

/** The scalar reference and the stage through the same blocks of the input, block k being
    lengthOf (k) samples of the first channelsOf (k) channels: the first sample at which each
    channel's two outputs differ, -1 where they never do. */
std::vector<int> firstDifferencesThroughBlocks (const juce::AudioBuffer<float>& input, double rate,
                                                const LofiSettings& s, const std::function<int (int)>& lengthOf,
                                                const std::function<int (int)>& channelsOf)
{
    juce::AudioBuffer<float> expected (input), actual (input);
    ScalarCrusherAndFilters reference (rate, input.getNumChannels());
    LofiProcessor lofi;
    lofi.prepare (rate, 4096, input.getNumChannels());
    for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
    {
        const int n = std::min (lengthOf (block), input.getNumSamples() - start), channels = channelsOf (block);
        juce::AudioBuffer<float> a (expected.getArrayOfWritePointers(), channels, start, n);
        juce::AudioBuffer<float> b (actual.getArrayOfWritePointers(), channels, start, n);
        reference.process (a, s);
        lofi.process (b, s);
        start += n;
    }
    std::vector<int> firsts;
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        firsts.push_back (firstDifference (expected, actual, ch));
    return firsts;
}

class LofiOnTarget : public ::testing::TestWithParam<int64_t>
{
protected:
    void SetUp() override { hwy::SetSupportedTargetsForTest (GetParam()); }
    void TearDown() override { hwy::SetSupportedTargetsForTest (0); }
};
} // namespace

TEST_P (LofiOnTarget, driveStaysWithinAMillionthOfItsScalarFormula)
{
    // Levels from a whisper to far beyond full scale; drives across every stage threshold.
    const float levels[] = { 1.0e-4f, 0.01f, 0.1f, 0.5f, 1.0f, 2.0f, 8.0f };
    const float drives[] = { 0.02f, 0.05f, 0.11f, 0.5f,  2.0f,  5.0f,   20.0f,
                             44.9f, 45.1f, 60.0f, 70.0f, 99.0f, 100.0f, 300.0f };
    constexpr int frames = 4001; // not a whole number of vectors
    for (const float drive : drives)
        for (const float level : levels)
        {
            juce::AudioBuffer<float> buffer (2, frames);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                    buffer.setSample (c, i, level * (2.0f * (float) i / (frames - 1) - 1.0f) * (c == 0 ? 1.0f : -0.7f));
            const juce::AudioBuffer<float> input (buffer);
            LofiProcessor lofi;
            lofi.prepare (48000.0, frames, 2);
            LofiSettings s;
            s.drive = drive;
            lofi.process (buffer, s);

            float worst = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                    worst = std::max (worst,
                                      std::abs (buffer.getSample (c, i) - scalarDrive (input.getSample (c, i), drive)));
            EXPECT_LE (worst, 1.0e-6f) << "drive " << drive << " level " << level;
        }
}

TEST_P (LofiOnTarget, crusherAndFiltersKeepTheirScalarOutputToTheBit)
{
    struct Case
    {
        double rate;
        int channels, blockSize;
        bool on, hardBits;
        float rateHz, highPassHz, lowPassHz;
    };
    const Case cases[] = {
        { 48000.0, 2, 256, true, false, 11025.0f, 120.0f, 7000.0f },  // the benchmark's settings
        { 44100.0, 2, 37, true, true, 26040.0f, 21.0f, 19499.0f },    // just inside both switches
        { 96000.0, 1, 512, false, false, 26040.0f, 2000.0f, 150.0f }, // filters only, LP below its floor
        { 8000.0, 3, 1, true, false, 9000.0f, 2000.0f, 20000.0f },    // a third channel, HP clamped
        { 48000.0, 2, 100, true, true, 44000.0f, 20.0f, 400.0f },     // high-pass off, low-pass on
        { 96000.0, 2, 1, true, false, 30000.0f, 300.0f, 5000.0f },    // both filters, a sample a block
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " channels, blocks of " << c.blockSize);
        LofiSettings s;
        s.on = c.on;
        s.bits = 7;
        s.hardBits = c.hardBits;
        s.rate = c.rateHz;
        s.mix = 85.0f;
        s.highPassHz = c.highPassHz;
        s.lowPassHz = c.lowPassHz;

        const auto firsts = firstDifferencesThroughBlocks (
            makeInput (c.channels, 9000, c.rate), c.rate, s, [&c] (int) { return c.blockSize; },
            [&c] (int) { return c.channels; });
        EXPECT_THAT (firsts, testing::Each (-1));
    }
}

TEST_P (LofiOnTarget, theHoldCapturesTheSameSamplesAtEveryRate)
{
    // Hold periods from just over one sample to thousands, whole and fractional, at the common
    // sample rates and a few odd ones, through blocks that cut the holds at every place.
    const double sampleRates[] = { 44100.0, 48000.0, 96000.0, 22050.0, 37800.0 };
    const float rates[] = { 10.0f,    11.0f,    333.3f,   1000.0f,  2999.0f,  4000.0f,  6000.0f,
                            7000.0f,  8000.0f,  11025.0f, 12000.0f, 14700.0f, 16000.0f, 19200.0f,
                            22050.0f, 24000.0f, 26040.0f, 31999.0f, 33333.0f, 36000.0f, 43999.0f };
    for (const double rate : sampleRates)
        for (const float holdRate : rates)
        {
            if (! (holdRate < 0.999 * rate))
                continue;
            SCOPED_TRACE (testing::Message() << rate << " Hz, holding at " << holdRate << " Hz");
            const auto firsts = firstDifferencesThroughBlocks (
                makeInput (2, 3000, rate), rate, crusherOnly (9, false, holdRate),
                [] (int block) { return 1 + (block * 97) % 700; }, [] (int) { return 2; });
            EXPECT_THAT (firsts, testing::Each (-1));
        }
}

TEST_P (LofiOnTarget, aChannelLeftOutOfABlockKeepsItsOwnHold)
{
    // Every third block brings the first channel alone, so the second channel's hold falls
    // behind and the two channels capture at different samples from then on.
    const auto firsts = firstDifferencesThroughBlocks (
        makeInput (2, 6000, 48000.0), 48000.0, crusherOnly (6, false, 7000.0f), [] (int) { return 300; },
        [] (int block) { return block % 3 == 1 ? 1 : 2; });
    EXPECT_THAT (firsts, testing::Each (-1));
}

TEST_P (LofiOnTarget, companderRoundsEveryValueNearALevelsEdgeAsTheScalarFormula)
{
    // Where a value's companded level is half a step from two levels, the vector log and the C
    // library's can round it apart: every edge of every depth the table covers, a few floats
    // either side of it, both signs, beside a plain sweep of the whole range.
    for (const int bits : { 2, 5, 8, 11, 12 })
    {
        const double levels = std::ldexp (1.0, bits - 1);
        std::vector<float> values;
        for (int m = 0; m < (int) levels; ++m)
        {
            const auto edge = (float) ((std::pow (256.0, (m + 0.5) / levels) - 1.0) / 255.0);
            float below = edge, above = edge;
            for (int k = 0; k < 6; ++k)
            {
                below = std::nextafter (below, 0.0f);
                above = std::nextafter (above, 2.0f);
                values.insert (values.end(), { below, above });
            }
            values.push_back (edge);
        }
        for (int i = 0; i <= 20000; ++i)
            values.push_back (1.05f * (float) i / 20000.0f);
        const auto count = (int) values.size();
        for (int i = 0; i < count; ++i)
            values.push_back (-values[(size_t) i]);

        juce::AudioBuffer<float> buffer (1, (int) values.size());
        std::copy (values.begin(), values.end(), buffer.getWritePointer (0));
        LofiProcessor lofi;
        lofi.prepare (48000.0, (juce::uint32) buffer.getNumSamples(), 1);
        lofi.process (buffer, crusherOnly (bits, false)); // no hold: every sample its own

        int wrong = 0;
        for (size_t i = 0; i < values.size(); ++i)
        {
            const float expected = scalarQuantise (values[i], bits, false), actual = buffer.getSample (0, (int) i);
            if (std::memcmp (&expected, &actual, sizeof (float)) != 0 && ++wrong <= 3)
                ADD_FAILURE() << bits << " bits: " << values[i] << " gives " << actual << ", not " << expected;
        }
        EXPECT_EQ (wrong, 0) << bits << " bits";
    }
}

std::string targetLabel (const ::testing::TestParamInfo<int64_t>& info)
{
    return hwy::TargetName (info.param);
}

INSTANTIATE_TEST_SUITE_P (EveryCompiledTarget, LofiOnTarget, ::testing::ValuesIn (hwy::SupportedAndGeneratedTargets()),
                          targetLabel);
