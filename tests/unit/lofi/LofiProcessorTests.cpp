/*
 * Pins down the sound of the lofi stage: drive, then crusher with sample-and-hold, then high-pass
 * and low-pass. The tests make noise, ramps or sines, send them through runLofi, which gives each
 * run a fresh processor, and compare the result with a second run, with a double-precision formula
 * or with a measured level. Comparisons between two runs are made bit by bit, those against
 * formulas within a tolerance that allows for float arithmetic. The last test handles a processor
 * directly, since it needs state to survive from one block to the next.
 */
#include "engine/LofiProcessor.h"

#include "AudioMeasure.h"
#include "CrusherSettings.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using qv::LofiProcessor;
using qv::LofiSettings;
using qv::test::crusherOnly;
using qv::test::makeSine;

// Uniform noise from -amplitude up to amplitude. One generator with a fixed seed fills the
// channels in turn, so the channels differ from each other but the same arguments give the same
// buffer in every run.
juce::AudioBuffer<float> makeNoise (int channels, int frames, float amplitude = 1.0f, juce::int64 seed = 1234)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** Runs a fresh module over a copy of the input in blocks of blockSize. */
juce::AudioBuffer<float> runLofi (const juce::AudioBuffer<float>& input, const LofiSettings& settings,
                                  double sampleRate = 48000.0, int blockSize = 512, int preparedChannels = -1)
{
    // A new processor starts with cleared filters and holds, so two runs over one input can differ
    // only through their settings, rate, block size or prepared channels.
    LofiProcessor lofi;
    // Prepared for at least 4096 samples whatever the block size, so that runs with small blocks
    // differ in how the input is cut and not in preparation. Passing preparedChannels below the
    // input's count leaves the extra channels unprepared.
    lofi.prepare (sampleRate, (juce::uint32) juce::jmax (blockSize, 4096),
                  preparedChannels < 0 ? input.getNumChannels() : preparedChannels);
    juce::AudioBuffer<float> output (input);
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 12411 samples in blocks of 512 end with one of 123.
        const int length = juce::jmin (blockSize, output.getNumSamples() - start);
        // This buffer refers to output's own samples, so processing the block in place writes
        // straight into the result.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
        lofi.process (block, settings);
    }
    return output;
}

// Compares bytes, not values: 0.0f and -0.0f count as different, and a NaN equals itself if its
// bits match. The channel has to exist in both buffers.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    return a.getNumSamples() == b.getNumSamples()
           && std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                           sizeof (float) * (size_t) a.getNumSamples())
                  == 0;
}

// Channel counts are compared first, because the loop uses a's count to index b as well.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (! bitIdentical (a, b, c))
            return false;
    return true;
}

// Independent double-precision forms of the formulas.
double referenceDrive (double x, double drive)
{
    // Drive is a percentage and saturates at 100, so 250 gives the same curve as 100.
    const double d = std::min (drive / 100.0, 1.0);
    // Written as a negated comparison so that a NaN drive also returns the input untouched.
    if (! (d > 0.0001))
        return x;
    // The drive k grows from 1 to 8, norm scales the first tanh so that an input of 1 comes out as
    // 1, and wet reaches its full 1 already at drive 5 (20 * 0.05).
    const double k = 7.0 * d + 1.0, norm = 1.0 / std::tanh (k), wet = std::min (20.0 * d, 1.0);
    double y = std::tanh (k * x);
    // Above drive 0.1 a second tanh bends the two halves differently: at drive 100 a positive y is
    // lifted by 1.45 and a negative one by 1.1575. Dividing by tanh (1 + a) keeps y = 1 at 1.
    if (d > 0.001)
    {
        const double a = y > 0.0 ? 0.45 * d : 0.45 * d * 0.35;
        y = std::tanh ((1.0 + a) * y) / std::tanh (1.0 + a);
    }
    // Above drive 45 a biased tanh is blended in, with e going from 0 to 1 at drive 100.
    // Subtracting t0 takes out the offset the bias causes at y = 0, and dividing by (1 - t0 * t0)
    // * g brings the slope there back to 1. The blend weight 0.9 * e starts at zero, so the curve
    // does not jump at the threshold.
    if (d > 0.45)
    {
        const double e = (d - 0.45) / 0.55, g = 2.6 * e + 1.0;
        const double t0 = std::tanh (0.24 * e * g), t1 = std::tanh ((y + 0.24 * e) * g);
        y = y + (((t1 - t0) / ((1.0 - t0 * t0) * g)) * (1.0 - 0.3 * e) - y) * 0.9 * e;
    }
    return (y * norm - x) * wet + x;
}

// Mu-law with mu = 255: compress, round to a multiple of 1 / levels, expand. For 0.001 at 8 bits
// the compressed value is 0.04096, or 5.24 of 128 steps; it rounds to 5, which expands to about
// 0.000948. The input is not clamped here, so v has to lie within -1 to 1.
double referenceMuLaw (double v, int bits)
{
    const double levels = std::pow (2.0, bits - 1);
    const double sign = v < 0.0 ? -1.0 : 1.0;
    const double c = sign * std::log (1.0 + 255.0 * std::abs (v)) / std::log (256.0);
    const double r = std::round (c * levels) / levels;
    return (r < 0.0 ? -1.0 : 1.0) * (std::exp (std::abs (r) * std::log (256.0)) - 1.0) / 255.0;
}

// Level change on the first channel alone, over the same window of both buffers. A start beyond
// the filter's settling time keeps the transient out of the figure.
double gainDb (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int start, int length)
{
    return qv::test::toDecibels (qv::test::rms (out.getReadPointer (0) + start, length)
                                 / qv::test::rms (in.getReadPointer (0) + start, length));
}
} // namespace

TEST (Lofi, defaultsLeaveTheSignalBitIdentical)
{
    const auto input = makeNoise (2, 4096);
    EXPECT_TRUE (bitIdentical (runLofi (input, LofiSettings {}), input));
}

TEST (Lofi, linearBitsSnapToMultiplesOfTheLevelStep)
{
    const auto input = makeNoise (2, 2048);
    for (const int bits : { 4, 12 })
    {
        const auto output = runLofi (input, crusherOnly (bits, true));
        // The level count is a power of two, so multiplying by it is exact and the samples can be
        // tested for equality. At 4 bits the step is 1/8: an input of 0.3 is 2.4 steps and must
        // come out as 2 steps, 0.25. The first assertion checks that the output is on the grid,
        // the second that it is the nearest point.
        const double levels = std::pow (2.0, bits - 1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const double scaled = output.getSample (c, i) * levels;
                ASSERT_EQ (scaled, std::round (scaled)) << "bits " << bits << " sample " << i;
                ASSERT_EQ (scaled, std::round (input.getSample (c, i) * levels)) << "bits " << bits << " sample " << i;
            }
    }
}

TEST (Lofi, smallInputsAtEightBitsCompandedAndLinear)
{
    struct Case
    {
        float input;
        bool hard;
        double expected;
    };
    const Case cases[] = {
        { 0.001f, false, 0.00094839 }, // companding keeps it
        { 0.001f, true, 0.0 },         // linear rounds it away (0.128 of a step)
        { 0.004f, true, 0.0078125 },   // 0.512 steps round up to one
        { -0.001f, false, -0.00094839 }, { 0.0f, false, 0.0 },
    };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> input (1, 1);
        input.setSample (0, 0, c.input);
        const auto output = runLofi (input, crusherOnly (8, c.hard));
        EXPECT_NEAR (output.getSample (0, 0), c.expected, 1.0e-7) << c.input << (c.hard ? " linear" : " mu-law");
    }
    // Ties the reference formula to the same figure as the table, since the sweep over the whole
    // range relies on it.
    EXPECT_NEAR (referenceMuLaw (0.001, 8), 0.00094839, 1.0e-7);
}

TEST (Lofi, companderMatchesTheMuLawFormulaAcrossTheRange)
{
    const auto input = makeNoise (1, 1000);
    for (const int bits : { 4, 8, 16 })
    {
        const auto output = runLofi (input, crusherOnly (bits, false));
        const double levels = std::pow (2.0, bits - 1);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const double v = input.getSample (0, i);
            // Position on the compressed scale in steps, without the sign because the formula is
            // symmetric. A value at 5.495 steps is skipped, as it could round to 5 in one
            // precision and to 6 in the other; one at 5.4 is checked.
            const double steps = std::log (1.0 + 255.0 * std::abs (v)) / std::log (256.0) * levels;
            if (std::abs (steps - std::floor (steps) - 0.5) < 0.01)
                continue; // float and double may round a value this close to a step boundary apart
            ASSERT_NEAR (output.getSample (0, i), referenceMuLaw (v, bits), 2.0e-6) << bits << " bits";
        }
    }
}

TEST (Lofi, bitDepthsOutsideTheRangeAreClamped)
{
    // The depth is limited to 2 to 16 bits. Without the lower limit, 0 bits would mean 2^-1
    // levels, half a level.
    const auto input = makeNoise (1, 512);
    EXPECT_TRUE (bitIdentical (runLofi (input, crusherOnly (0, true)), runLofi (input, crusherOnly (2, true))));
    EXPECT_TRUE (bitIdentical (runLofi (input, crusherOnly (40, true)), runLofi (input, crusherOnly (16, true))));
}

TEST (Lofi, everyStageGivesTheSameOutputWhateverTheBlockSize)
{
    LofiSettings s;
    // Above 45, so that the biased third part of the drive runs too.
    s.drive = 60.0f;
    s.on = true;
    s.bits = 6;
    s.rate = 7000.0f; // 6.857 samples per held value: the fraction must carry across blocks
    s.mix = 80.0f;
    s.highPassHz = 150.0f;
    s.lowPassHz = 5000.0f;

    const auto input = makeNoise (2, 3 * 4096 + 123, 0.8f);
    for (const bool hard : { false, true })
    {
        s.hardBits = hard;
        // Blocks of one sample make every piece of state cross a block boundary at each sample,
        // which makes this the strictest run to compare the others with.
        const auto reference = runLofi (input, s, 48000.0, 1);
        for (const int blockSize : { 7, 64, 512, 4096 })
            EXPECT_TRUE (bitIdentical (runLofi (input, s, 48000.0, blockSize), reference)) << "block size " << blockSize;
    }
}

TEST (Lofi, sampleAndHoldAtTheDefaultRateAlternatesOneAndTwoSampleHolds)
{
    constexpr int frames = 4410;
    juce::AudioBuffer<float> input (1, frames);
    for (int i = 0; i < frames; ++i)
        input.setSample (0, i, -0.9f + 1.8f * (float) i / frames); // distinct at 16 bits

    // Neighbouring ramp samples lie about 13 of the 16-bit steps apart, so two equal outputs in a
    // row can only come from the hold, not from rounding.
    auto s = crusherOnly (16, true);
    // The period is 44100 / 26040 = 1.6935 samples. Counting up by one and subtracting the period
    // at each capture, the hold captures at samples 2, 4, 6 and 7, so its runs last 2, 2, 1 and so
    // on.
    s.rate = 26040.0f;
    const auto output = runLofi (input, s, 44100.0, 100);

    int runs = 0, runLength = 1, shortest = frames, longest = 0;
    for (int i = 1; i < frames; ++i)
    {
        if (output.getSample (0, i) == output.getSample (0, i - 1))
        {
            ++runLength;
            continue;
        }
        if (runs > 0) // the first run starts from the held value before the first capture
        {
            shortest = std::min (shortest, runLength);
            longest = std::max (longest, runLength);
        }
        // Counts a run when the next one begins, so the run still open at the end of the buffer is
        // not measured.
        ++runs;
        runLength = 1;
    }
    EXPECT_EQ (shortest, 1);
    EXPECT_EQ (longest, 2);
    // The mean run has to match the period: if the counter were set to zero at a capture instead
    // of keeping its remainder, each run would last 2 samples.
    EXPECT_NEAR ((double) frames / runs, 44100.0 / 26040.0, 0.002);
}

TEST (Lofi, sampleAndHoldRunsOnlyBelowTheOutputRate)
{
    const auto input = makeNoise (1, 1024);
    auto s = crusherOnly (16, true);
    s.rate = 44100.0f;
    // At 44.1 kHz this is only the quantiser...
    EXPECT_TRUE (bitIdentical (runLofi (input, s, 44100.0), runLofi (input, crusherOnly (16, true), 44100.0)));
    // ...at 48 kHz the same rate holds values.
    const auto held = runLofi (input, s, 48000.0);
    int repeats = 0;
    for (int i = 1; i < held.getNumSamples(); ++i)
        repeats += held.getSample (0, i) == held.getSample (0, i - 1) ? 1 : 0;
    // With a period of 1.088 samples, 8.125 % of the outputs repeat their predecessor: about 83 of
    // 1024. The margin covers the start and the end of the buffer.
    EXPECT_NEAR (repeats, 1024.0 * (1.0 - 44100.0 / 48000.0), 3.0);
}

TEST (Lofi, rateBelowTenHertzHoldsAsTenHertz)
{
    // Long enough for two captures at 10 Hz, whose period is 4800 samples at 48 kHz. An unclamped
    // 0.5 Hz would need 96000 samples for its first one, and the two outputs would differ.
    const auto input = makeNoise (1, 9600);
    auto slow = crusherOnly (16, true);
    slow.rate = 0.5f;
    auto ten = slow;
    ten.rate = 10.0f;
    EXPECT_TRUE (bitIdentical (runLofi (input, slow), runLofi (input, ten)));
}

TEST (Lofi, mixBlendsTheCrushedSignalWithTheDrivenInput)
{
    const auto input = makeNoise (2, 2048, 0.7f);
    LofiSettings driveOnly;
    driveOnly.drive = 30.0f;

    auto dry = crusherOnly (4, true);
    dry.drive = 30.0f;
    // With no crushed signal in the mix, what remains has to be the driven signal, not the raw
    // input.
    dry.mix = 0.0f;
    EXPECT_TRUE (bitIdentical (runLofi (input, dry), runLofi (input, driveOnly)));

    auto half = dry;
    half.mix = 50.0f;
    auto wet = dry;
    wet.mix = 100.0f;
    const auto driven = runLofi (input, driveOnly), crushed = runLofi (input, wet), blended = runLofi (input, half);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        // Four bits give 8 levels, so a fully wet sample times 8 is a whole number.
        ASSERT_EQ (crushed.getSample (0, i) * 8.0f, std::round (crushed.getSample (0, i) * 8.0f));
        ASSERT_NEAR (blended.getSample (0, i), 0.5f * (driven.getSample (0, i) + crushed.getSample (0, i)), 1.0e-6f);
    }
}

TEST (Lofi, driveFollowsItsCurveAndWorksWithTheCrusherOff)
{
    // The noise goes 20 % beyond full scale because the drive takes its input unclamped.
    const auto input = makeNoise (1, 2000, 1.2f);
    // The values fall on both sides of the curve's thresholds: 2 is only partly wet, 45 lies where
    // the third part starts, and 250 must act as 100.
    for (const float drive : { 2.0f, 30.0f, 45.0f, 70.0f, 100.0f, 250.0f })
    {
        LofiSettings s;
        s.drive = drive;
        ASSERT_FALSE (s.on);
        const auto output = runLofi (input, s);
        EXPECT_FALSE (bitIdentical (output, input)) << drive;
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (0, i), referenceDrive (input.getSample (0, i), drive), 2.0e-5) << drive;
    }
}

TEST (Lofi, driveSlopeAtZeroShowsItsConstants)
{
    // For a tiny input every tanh is linear, so the gain is a product of the stage slopes.
    // Drive 2: k = 1.14, wet 0.4, asymmetric lift 1.009, no extra stage.
    // Drive 100: k = 8, wet 1, lift 1.45, and the extra stage scales by 1 - 0.9 * 0.3 = 0.73.
    const double slope2 = 1.0 + 0.4 * ((1.14 / std::tanh (1.14)) * (1.009 / std::tanh (1.009)) - 1.0);
    const double slope100 = (8.0 / std::tanh (8.0)) * (1.45 / std::tanh (1.45)) * 0.73;
    const std::pair<float, double> cases[] = { { 2.0f, slope2 }, { 100.0f, slope100 } };
    for (const auto& [drive, slope] : cases)
    {
        juce::AudioBuffer<float> input (1, 1);
        // Positive on purpose: the lifts of 1.009 and 1.45 belong to the positive half, and a
        // negative input would get a smaller one. The expected slopes are about 1.34 at drive 2
        // and 9.45 at drive 100.
        input.setSample (0, 0, 1.0e-5f);
        LofiSettings s;
        s.drive = drive;
        EXPECT_NEAR (runLofi (input, s).getSample (0, 0) / 1.0e-5, slope, slope * 2.0e-3) << drive;
    }
}

TEST (Lofi, driveBelowTheThresholdDoesNothing)
{
    const auto input = makeNoise (2, 1024);
    LofiSettings s;
    // Half of the 0.01 at which the drive switches on.
    s.drive = 0.005f;
    EXPECT_TRUE (bitIdentical (runLofi (input, s), input));
}

TEST (Lofi, highPassIsThreeDecibelsDownAtItsCutoffAndFortyADecadeBelow)
{
    constexpr double rate = 48000.0;
    LofiSettings s;
    s.highPassHz = 1000.0f;
    // Whole periods of both tones after the filter has settled.
    constexpr int settle = 4800, length = 9600;
    const auto atCutoff = makeSine (1000.0, rate, settle + length);
    const auto decadeBelow = makeSine (100.0, rate, settle + length);
    // -3.01 dB is a factor of 1 / sqrt (2), the cutoff gain of a second-order Butterworth
    // response, which also falls by 40 dB a decade.
    EXPECT_NEAR (gainDb (atCutoff, runLofi (atCutoff, s), settle, length), -3.01, 0.05);
    EXPECT_NEAR (gainDb (decadeBelow, runLofi (decadeBelow, s), settle, length), -40.0, 0.5);

    const auto twoOctavesAbove = makeSine (4000.0, rate, settle + length);
    EXPECT_NEAR (gainDb (twoOctavesAbove, runLofi (twoOctavesAbove, s), settle, length), 0.0, 0.1);
}

TEST (Lofi, lowPassIsThreeDecibelsDownAtItsCutoff)
{
    constexpr double rate = 48000.0;
    LofiSettings s;
    s.lowPassHz = 2000.0f;
    constexpr int settle = 4800, length = 9600;
    const auto atCutoff = makeSine (2000.0, rate, settle + length);
    const auto decadeAbove = makeSine (20000.0, rate, settle + length);
    EXPECT_NEAR (gainDb (atCutoff, runLofi (atCutoff, s), settle, length), -3.01, 0.05);
    // Only an upper limit, since the digital low-pass falls faster than its analogue model near
    // Nyquist: at 20 kHz it is already near -58 dB.
    EXPECT_LT (gainDb (decadeAbove, runLofi (decadeAbove, s), settle, length), -40.0);
}

TEST (Lofi, filterSwitchThresholds)
{
    const auto input = makeNoise (2, 2048);
    LofiSettings s;
    // The switch values themselves still count as off; only a high-pass above 20.5 Hz or a
    // low-pass below 19500 Hz runs.
    s.highPassHz = 20.5f;
    EXPECT_TRUE (bitIdentical (runLofi (input, s), input));
    s.highPassHz = 21.0f;
    EXPECT_FALSE (bitIdentical (runLofi (input, s), input));

    // Back to the defaults, or the high-pass left on above would change the output in the low-pass
    // checks.
    s = {};
    s.lowPassHz = 19500.0f;
    EXPECT_TRUE (bitIdentical (runLofi (input, s), input));
    s.lowPassHz = 19499.0f;
    EXPECT_FALSE (bitIdentical (runLofi (input, s), input));
}

TEST (Lofi, cutoffsAreClampedBeforeTheyReachTheFilters)
{
    const auto input = makeNoise (1, 2048);
    LofiSettings high, clampedHigh;
    high.highPassHz = 2000.0f;
    // The upper limit is 0.45 of the sample rate, here 0.45 * 4000 = 1800 Hz, which keeps the
    // cutoff below Nyquist.
    clampedHigh.highPassHz = 1800.0f;
    EXPECT_TRUE (bitIdentical (runLofi (input, high, 4000.0), runLofi (input, clampedHigh, 4000.0)));

    LofiSettings low, clampedLow;
    low.lowPassHz = 150.0f;
    // The low-pass has a floor of its own at 200 Hz, far above the high-pass's 20 Hz.
    clampedLow.lowPassHz = 200.0f;
    EXPECT_TRUE (bitIdentical (runLofi (input, low), runLofi (input, clampedLow)));

    LofiSettings lowAtLowRate, clampedAtLowRate;
    lowAtLowRate.lowPassHz = 5000.0f; // above Nyquist of 8 kHz
    clampedAtLowRate.lowPassHz = 3600.0f;
    EXPECT_TRUE (bitIdentical (runLofi (input, lowAtLowRate, 8000.0), runLofi (input, clampedAtLowRate, 8000.0)));
}

TEST (Lofi, driveAndCrusherTouchTwoChannelsTheFiltersEveryPreparedOne)
{
    const auto input = makeNoise (4, 1024, 0.8f);
    LofiSettings s = crusherOnly (4, true);
    s.drive = 50.0f;
    s.highPassHz = 300.0f;
    LofiSettings filterOnly;
    filterOnly.highPassHz = 300.0f;

    const auto all = runLofi (input, s);
    // The filters alone show what a channel looks like without drive and crusher: the third and
    // fourth must match it to the bit, the first two must not.
    const auto filtered = runLofi (input, filterOnly);
    EXPECT_FALSE (bitIdentical (all, filtered, 0));
    EXPECT_FALSE (bitIdentical (all, filtered, 1));
    EXPECT_TRUE (bitIdentical (all, filtered, 2));
    EXPECT_TRUE (bitIdentical (all, filtered, 3));
}

TEST (Lofi, neverFiltersMoreChannelsThanPrepared)
{
    const auto input = makeNoise (3, 1024);
    LofiSettings s;
    s.highPassHz = 500.0f;
    // Three channels go into a processor prepared for one; the other two have to come back
    // unchanged.
    const auto output = runLofi (input, s, 48000.0, 512, 1);
    EXPECT_FALSE (bitIdentical (output, input, 0));
    EXPECT_TRUE (bitIdentical (output, input, 1));
    EXPECT_TRUE (bitIdentical (output, input, 2));
}

TEST (Lofi, nonFiniteSettingsActAsTheirDefaults)
{
    const auto input = makeNoise (2, 2048, 0.9f);
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // Clamping alone would not do here: an infinite drive would become full drive, an infinite
    // high-pass cutoff the highest allowed one, and a low-pass at minus infinity 200 Hz. Each has
    // to leave its stage off instead.
    for (const float bad : { nan, inf, -inf })
    {
        LofiSettings s;
        s.drive = bad;
        s.highPassHz = bad;
        s.lowPassHz = bad;
        EXPECT_TRUE (bitIdentical (runLofi (input, s), input)) << bad;

        auto crushed = crusherOnly (4, false);
        // Treated as an ordinary number, minus infinity would be limited to 0 and give the dry
        // signal.
        crushed.mix = bad;
        EXPECT_TRUE (bitIdentical (runLofi (input, crushed), runLofi (input, crusherOnly (4, false)))) << bad;

        // The default rate holds values: a broken rate must not switch the sample-and-hold off.
        auto held = crusherOnly (16, true);
        // crusherOnly without a rate leaves the hold off, so the default rate is put back first.
        held.rate = LofiSettings().rate;
        auto brokenRate = held;
        brokenRate.rate = bad;
        EXPECT_TRUE (bitIdentical (runLofi (input, brokenRate), runLofi (input, held))) << bad;
    }
}

TEST (Lofi, extremeSettingsOnFullScaleNoiseStayFiniteAndBounded)
{
    const auto input = makeNoise (2, 8192, 1.0f);
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Extreme
    {
        float drive;
        int bits;
        float rate;
        bool hard;
        float mix;
        float hp;
        float lp;
    };
    // The third row goes past the limits: at 44.1 kHz it acts as drive 100, 2 bits, a 10 Hz hold,
    // a high-pass at 19845 Hz and a low-pass at 200 Hz. In the fourth, the negative drive and both
    // cutoffs switch their stages off and the mix becomes 0.
    const Extreme cases[] = {
        { 100.0f, 4, 1000.0f, false, 100.0f, 2000.0f, 200.0f },
        { 100.0f, 4, 1000.0f, true, 100.0f, 20.0f, 20000.0f },
        { 1.0e9f, 0, 0.0f, true, 1.0e9f, 1.0e9f, -5.0f },
        { -50.0f, 99, -1.0f, false, -10.0f, -1.0f, 1.0e9f },
        { 100.0f, 16, nan, false, nan, nan, nan },
    };
    for (const auto& e : cases)
    {
        LofiSettings s;
        s.drive = e.drive;
        s.on = true;
        s.bits = e.bits;
        s.rate = e.rate;
        s.hardBits = e.hard;
        s.mix = e.mix;
        s.highPassHz = e.hp;
        s.lowPassHz = e.lp;
        const auto output = runLofi (input, s, 44100.0, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                const float v = output.getSample (c, i);
                ASSERT_TRUE (std::isfinite (v)) << "drive " << e.drive << " sample " << i;
                // The limit lies above full scale because a filter's output can swing past the
                // peak of its input.
                ASSERT_LE (std::abs (v), 2.5f) << "drive " << e.drive << " sample " << i;
            }
    }
}

TEST (Lofi, resetClearsTheFiltersAndHoldCountersButKeepsTheHeldValue)
{
    LofiSettings s = crusherOnly (16, true);
    s.rate = 12000.0f; // four samples per held value at 48 kHz
    // Kept across both blocks, with reset() between them; runLofi would start from a new processor
    // and lose the held value.
    LofiProcessor lofi;
    lofi.prepare (48000.0, 512, 1);

    // One block is exactly one hold period, so a capture falls on its last sample. Both test
    // values, 0.5 and -0.25, are whole 16-bit steps and pass the quantiser unchanged, which allows
    // exact comparison.
    juce::AudioBuffer<float> block (1, 4);
    for (int i = 0; i < 4; ++i)
        block.setSample (0, i, 0.5f);
    lofi.process (block, s); // captures 0.5 on the fourth sample
    EXPECT_EQ (block.getSample (0, 3), 0.5f);

    lofi.reset();
    for (int i = 0; i < 4; ++i)
        block.setSample (0, i, -0.25f);
    lofi.process (block, s);
    EXPECT_EQ (block.getSample (0, 0), 0.5f); // held value survives, counter restarts
    EXPECT_EQ (block.getSample (0, 2), 0.5f);
    EXPECT_EQ (block.getSample (0, 3), -0.25f);
}
