// The stretch pitch shifter on its own and inside the engine's STRETCH voices.
#include "EngineTestHelpers.h"

#include "AudioMeasure.h"

#include <gtest/gtest.h>

namespace qv::test
{
namespace
{
std::vector<float> shift (PitchShifter& shifter, const std::vector<float>& input)
{
    std::vector<float> output (input);
    shifter.process (output.data(), nullptr, (int) output.size());
    return output;
}

std::vector<float> sine (double hz, double sampleRate, int length)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
    return x;
}

std::vector<float> noise (int length, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

/** How far the shifter's output may exceed its input's peak. The two taps' crossfade weights sum
    to one and the pre-filter and the wet/dry mix are averages, so only the 4-point interpolation
    can overshoot: by the absolute sum of its weights, largest half-way between two points
    (1/16 + 9/16 + 9/16 + 1/16). */
constexpr float shifterGainBound = 1.25f;

/** Ratios across the shifter's range, with the ones just off unity and those near 0.5, 0.83 and
    1.007, where a tap's read position used to land a hair below the start of the delay line. */
std::vector<float> sweepRatios()
{
    std::vector<float> ratios { 0.4999f, 0.5f,    0.5001f, 0.8299f, 0.83f,   0.8301f, 1.0069f, 1.007f, 1.0071f,
                                0.9985f, 0.9988f, 0.999f,  1.001f,  1.0012f, 1.0015f, 0.98f,   1.02f };
    for (float r = 0.25f; r < 4.0f; r *= 1.03f)
        ratios.push_back (r);
    return ratios;
}

int lastIndexAbove (const float* x, int n, float threshold)
{
    for (int i = n - 1; i >= 0; --i)
        if (std::abs (x[i]) > threshold)
            return i;
    return -1;
}
} // namespace

TEST (PitchShifter, sizesFollowTheOutputRate)
{
    struct Case
    {
        double rate;
        float window;
        int bufferSize;
        int baseDelay;
    };
    for (const Case c : { Case { 44100.0, 2205.0f, 4426, 1106 }, Case { 48000.0, 2400.0f, 4816, 1204 },
                          Case { 32000.0, 1600.0f, 3216, 804 }, Case { 8000.0, 512.0f, 1040, 260 } })
    {
        PitchShifter shifter;
        shifter.prepare (c.rate);
        EXPECT_EQ (shifter.getWindow(), c.window) << c.rate;
        EXPECT_EQ (shifter.getBufferSize(), c.bufferSize) << c.rate;
        EXPECT_EQ (shifter.getBaseDelay(), c.baseDelay) << c.rate;
    }
}

TEST (PitchShifter, unpreparedShifterPassesItsInputThrough)
{
    PitchShifter shifter;
    shifter.setRatio (2.0f);
    float left = 0.25f, right = -0.5f;
    shifter.process (&left, &right, 1);
    EXPECT_EQ (left, 0.25f);
    EXPECT_EQ (right, -0.5f);
}

TEST (PitchShifter, ratioOneDelaysTheInputByTheBaseDelayExactly)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        PitchShifter shifter;
        shifter.prepare (rate);
        shifter.startNote (1.0f);
        juce::Random random (7);
        std::vector<float> input (8000);
        for (auto& x : input)
            x = random.nextFloat() * 2.0f - 1.0f;
        const auto output = shift (shifter, input);
        const int delay = shifter.getBaseDelay();
        for (int i = 0; i < delay; ++i)
            ASSERT_EQ (output[(size_t) i], 0.0f) << i;
        for (size_t i = (size_t) delay; i < input.size(); ++i)
            ASSERT_EQ (output[i], input[i - (size_t) delay]) << i;
    }
}

TEST (PitchShifter, bypassAndPreFilterThresholds)
{
    EXPECT_GT (1.0f - PitchShifter::wetAmountFor (1.001f), 0.999f) << "1.001 is still bypassed";
    EXPECT_EQ (PitchShifter::wetAmountFor (1.02f), 1.0f);
    EXPECT_EQ (PitchShifter::wetAmountFor (0.98f), 1.0f);
    EXPECT_EQ (PitchShifter::blendTargetFor (1.05f), 0.0f);
    EXPECT_NEAR (PitchShifter::blendTargetFor (1.1f), 0.25f, 1.0e-6f);
    EXPECT_EQ (PitchShifter::blendTargetFor (1.25f), 1.0f);
    EXPECT_EQ (PitchShifter::blendTargetFor (3.0f), 1.0f);
}

TEST (PitchShifter, ratioTwoPutsA440HzSineAt880Hz)
{
    PitchShifter shifter;
    shifter.prepare (48000.0);
    shifter.startNote (2.0f);
    const auto output = shift (shifter, sine (440.0, 48000.0, 48000));
    // Skip the start while the delay line fills; the two taps leave sidebands close to the tone.
    const float* steady = output.data() + 9600;
    const int n = 32768;
    EXPECT_GE (bandEnergyFraction (steady, n, 48000.0, 820.0, 940.0), 0.99);
    EXPECT_NEAR (dominantFrequency (steady, n, 48000.0), 880.0, 2.0);
}

TEST (PitchShifter, ratioHalfPutsA440HzSineAt220Hz)
{
    PitchShifter shifter;
    shifter.prepare (48000.0);
    shifter.startNote (0.5f);
    const auto output = shift (shifter, sine (440.0, 48000.0, 48000));
    EXPECT_NEAR (dominantFrequency (output.data() + 9600, 32768, 48000.0), 220.0, 2.0);
}

TEST (PitchShifter, noRatioLiftsTheOutputAboveTheInputPeakBeyondTheInterpolationOvershoot)
{
    const auto input = noise (24000, 0.5f, 11);
    const float inputPeak = peak (input.data(), (int) input.size());
    for (const float r : sweepRatios())
    {
        PitchShifter shifter;
        shifter.prepare (48000.0);
        shifter.startNote (r);
        const auto output = shift (shifter, input);
        for (size_t i = 0; i < output.size(); ++i)
            ASSERT_LE (std::abs (output[i]), inputPeak * shifterGainBound) << "ratio " << r << " sample " << i;
    }
}

TEST (StretchVoice, fineTuneSweepAnOctaveEitherSideStaysWithinTheShifterBound)
{
    // The fine tunes include ones at which a tap's read position used to land a hair below the
    // start of the delay line within the first second.
    const float amplitude = 0.5f;
    const auto sample = makeSineSample (220.0, 48000, amplitude);
    for (const int note : { 48, 72 })
    {
        for (const float cents : { -100.0f, -88.2f, -82.4f, -69.4f, -48.95f, -33.3f, -12.35f, 0.0f, 0.35f, 16.5f,
                                   54.75f, 57.0f, 81.65f, 100.0f })
        {
            VoiceEngine engine;
            engine.prepare (engineRate, 512);
            engine.settings = flatSettings();
            engine.settings.stretch = true;
            engine.settings.tuneFine = cents;
            engine.setSample (sample);
            const auto out = renderEvents (engine, { noteOnAt (0, note) }, 48000);
            EXPECT_LE (peak (out.getReadPointer (0), out.getNumSamples()), amplitude * shifterGainBound)
                << "note " << note << " fine tune " << cents;
        }
    }
}

TEST (StretchVoice, atTheRootItIsTheRepitchedVoiceDelayedByTheBaseDelay)
{
    const auto sample = makeSineSample (440.0, 20000, 0.5f);
    juce::AudioBuffer<float> outputs[2];
    for (const bool stretch : { false, true })
    {
        VoiceEngine engine;
        engine.prepare (engineRate, 512);
        engine.settings = flatSettings();
        engine.settings.stretch = stretch;
        engine.setSample (sample);
        outputs[stretch ? 1 : 0] = renderEvents (engine, { noteOnAt (0, 60) }, 24000);
    }
    const int delay = 1204;
    for (int i = 0; i < delay; ++i)
        ASSERT_EQ (outputs[1].getSample (0, i), 0.0f) << i;
    for (int i = delay; i < 19000; ++i)
        ASSERT_EQ (outputs[1].getSample (0, i), outputs[0].getSample (0, i - delay)) << i;
}

TEST (StretchVoice, anOctaveUpKeepsTheDurationWhereRepitchHalvesIt)
{
    const int frames = 24000;
    const auto sample = makeSineSample (440.0, frames, 0.5f);
    int lastLoud[2] {};
    int endedAfter[2] {};
    juce::AudioBuffer<float> stretched;
    for (const bool stretch : { false, true })
    {
        VoiceEngine engine;
        engine.prepare (engineRate, 512);
        engine.settings = flatSettings();
        engine.settings.stretch = stretch;
        engine.setSample (sample);
        const auto out = renderEvents (engine, { noteOnAt (0, 72) }, 36864, 512, 1, [&] (int64_t start) {
            if (endedAfter[stretch] == 0 && start > 0 && engine.activeVoiceCount.load() == 0)
                endedAfter[stretch] = (int) start;
        });
        lastLoud[stretch] = lastIndexAbove (out.getReadPointer (0), out.getNumSamples(), 0.05f);
        if (stretch)
            stretched = out;
    }
    EXPECT_NEAR (lastLoud[0], frames / 2, 4);
    // The source plays at its own speed behind the shifter's delay.
    EXPECT_GE (lastLoud[1], frames - 1);
    EXPECT_LE (lastLoud[1], frames + 1204 + 2400);
    // Three base delays of tail drain the taps after the source end, then the voice ends.
    EXPECT_GT (endedAfter[1], frames + 3 * 1204 - 512);
    EXPECT_LE (endedAfter[1], frames + 3 * 1204 + 512);
    EXPECT_NEAR (dominantFrequency (stretched.getReadPointer (0, 6000), 16384, engineRate), 880.0, 2.0);
}
} // namespace qv::test

namespace qv::test
{
namespace
{
/** FNV-1a over the bits of a stereo shifter's output, its ratio moved through the sweep every
    257 samples (ramps, bypass, pre-filter, both directions of the taps). */
uint64_t scriptedRunHash (double sampleRate)
{
    PitchShifter shifter;
    shifter.prepare (sampleRate);
    shifter.startNote (1.0f);
    auto left = noise (40000, 0.5f, 11);
    auto right = sine (330.0, sampleRate, 40000);
    const auto ratios = sweepRatios();
    for (size_t start = 0; start < left.size(); start += 257)
    {
        shifter.setRatio (ratios[(start / 257) % ratios.size()]);
        const auto n = (int) std::min<size_t> (257, left.size() - start);
        shifter.process (left.data() + start, right.data() + start, n);
    }
    BitHash hash;
    for (size_t i = 0; i < left.size(); ++i)
    {
        hash.add (left[i]);
        hash.add (right[i]);
    }
    return hash.value;
}
} // namespace

// Pinned from the plain form of the shifter: a faster form must give the same output to the bit.
TEST (PitchShifter, outputOfAScriptedRunStaysTheSameToTheBit)
{
    EXPECT_EQ (scriptedRunHash (44100.0), 2806230342755954437ull);
    EXPECT_EQ (scriptedRunHash (48000.0), 17910803665373023600ull);
    EXPECT_EQ (scriptedRunHash (96000.0), 12135933496789835634ull);
}
} // namespace qv::test
