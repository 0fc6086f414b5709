#include "AudioMeasure.h"
#include "TestSamples.h"

#include "engine/PlaybackSample.h"
#include "engine/SustainLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

SampleData makeConstant (int frames, double sampleRate, float value = 1.0f)
{
    juce::AudioBuffer<float> buffer (1, frames);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), value, frames);
    return test::makeSampleData (buffer, sampleRate);
}

/** Frame i holds the value i, so every frame names where it came from. */
SampleData makeRamp (int frames, double sampleRate)
{
    juce::AudioBuffer<float> buffer (1, frames);

    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, (float) i);

    return test::makeSampleData (buffer, sampleRate);
}

/** Edits that turn the loop on with a manual loop over these frames. */
PlaybackEdits manualLoop (int start, int end)
{
    PlaybackEdits edits;
    edits.loopOn = true;
    edits.manualLoopValid = true;
    edits.manualLoopStart = start;
    edits.manualLoopEnd = end;
    return edits;
}

TEST (FadeCurves, gainsAndNames)
{
    const float x = 0.25f;
    EXPECT_FLOAT_EQ (getFadeGain (0, x), 0.25f);
    EXPECT_FLOAT_EQ (getFadeGain (1, x), 0.0625f);
    EXPECT_FLOAT_EQ (getFadeGain (2, x), 0.5f);
    EXPECT_FLOAT_EQ (getFadeGain (3, x), 0.15625f);
    EXPECT_NEAR (getFadeGain (4, x), std::sin (juce::MathConstants<double>::pi / 8.0), 1.0e-6);
    EXPECT_FLOAT_EQ (getFadeGain (7, x), 0.25f);

    for (int curve = 0; curve < numFadeCurves; ++curve)
    {
        EXPECT_NEAR (getFadeGain (curve, 0.0f), 0.0f, 1.0e-7f) << curve;
        EXPECT_NEAR (getFadeGain (curve, 1.0f), 1.0f, 1.0e-6f) << curve;
    }

    EXPECT_EQ (getFadeCurveName (0), "Linear");
    EXPECT_EQ (getFadeCurveName (1), "Exp");
    EXPECT_EQ (getFadeCurveName (2), "Log");
    EXPECT_EQ (getFadeCurveName (3), "S-Curve");
    EXPECT_EQ (getFadeCurveName (4), "Equal Pwr");
}

TEST (PlaybackBuild, fadesScaleTheirFramesOnly)
{
    const auto source = makeConstant (4800, 48000.0);

    for (int curve = 0; curve < numFadeCurves; ++curve)
    {
        SCOPED_TRACE (curve);
        PlaybackEdits edits;
        edits.fadeInMs = 10.0f; // 480 frames
        edits.fadeInCurve = curve;
        edits.fadeOutMs = 5.0f; // 240 frames
        edits.fadeOutCurve = (curve + 1) % numFadeCurves;
        const auto build = buildPlaybackSample (source, edits);
        const auto* out = build.sample->buffer.getReadPointer (0);

        EXPECT_EQ (out[0], 0.0f);
        EXPECT_EQ (out[480], 1.0f);
        EXPECT_EQ (out[4800 - 241], 1.0f);
        EXPECT_EQ (out[4799], 0.0f);

        for (int i : { 1, 120, 240, 479 })
            EXPECT_FLOAT_EQ (out[i], getFadeGain (curve, (float) i / 480.0f)) << i;

        for (int i : { 1, 60, 239 })
            EXPECT_FLOAT_EQ (out[4799 - i], getFadeGain (edits.fadeOutCurve, (float) i / 240.0f)) << i;
    }
}

TEST (PlaybackBuild, fadeLongerThanTheSampleCoversIt)
{
    const auto source = makeConstant (1000, 48000.0);
    PlaybackEdits edits;
    edits.fadeInMs = 1000.0f;
    const auto build = buildPlaybackSample (source, edits);

    for (int i : { 0, 250, 999 })
        EXPECT_FLOAT_EQ (build.sample->buffer.getSample (0, i), (float) i / 1000.0f);
}

TEST (PlaybackBuild, reversedTrimmedRampStartsAtTheTrimEnd)
{
    const auto source = makeRamp (10000, 48000.0);
    PlaybackEdits edits;
    edits.trimStart = 1000.0;
    edits.trimEnd = 2000.0;
    edits.reversed = true;
    auto build = buildPlaybackSample (source, edits);
    const auto& out = build.sample->buffer;

    ASSERT_EQ (out.getNumSamples(), 1000);
    EXPECT_EQ (out.getSample (0, 0), 1999.0f);
    EXPECT_EQ (out.getSample (0, 999), 1000.0f);
    EXPECT_EQ (build.layout.trimStart, 1000);
    EXPECT_EQ (build.layout.length, 1000);
    EXPECT_TRUE (build.layout.reversed);

    // The fade-in shapes the start of what plays: the end of the trimmed stretch.
    edits.fadeInMs = 1.0f; // 48 frames
    build = buildPlaybackSample (source, edits);
    EXPECT_EQ (build.sample->buffer.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (build.sample->buffer.getSample (0, 24), 1975.0f * 0.5f);
    EXPECT_EQ (build.sample->buffer.getSample (0, 48), 1951.0f);
}

TEST (PlaybackBuild, trimsAreClampedAndNonFiniteOnesAreUnset)
{
    const auto source = makeRamp (10000, 44100.0);

    struct Case
    {
        double start, end;
        int expectedStart, expectedLength;
    };

    const Case cases[] = {
        { -1.0, -1.0, 0, 10000 },    { 1000.0, 500.0, 1000, 1 },    { 5.9, 20.2, 5, 15 },
        { nan, nan, 0, 10000 },      { inf, -inf, 0, 10000 },       { -inf, inf, 0, 10000 },
        { 1.0e12, 1.0e12, 9999, 1 }, { -1.0e12, 1.0e12, 0, 10000 }, { 3000.0, 1.0e300, 3000, 7000 },
        { 0.0, 0.5, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " .. " + juce::String (c.end));
        PlaybackEdits edits;
        edits.trimStart = c.start;
        edits.trimEnd = c.end;
        const auto build = buildPlaybackSample (source, edits);
        ASSERT_EQ (build.sample->buffer.getNumSamples(), c.expectedLength);
        EXPECT_EQ (build.sample->buffer.getSample (0, 0), (float) c.expectedStart);
        EXPECT_EQ (build.layout.trimStart, c.expectedStart);
    }
}

TEST (PlaybackBuild, nonFiniteAndHugeFadeLengths)
{
    const auto source = makeConstant (1000, 44100.0);

    for (float ms : { (float) nan, (float) inf, -(float) inf })
    {
        PlaybackEdits edits;
        edits.fadeInMs = ms;
        edits.fadeOutMs = ms;
        const auto build = buildPlaybackSample (source, edits);
        EXPECT_EQ (build.sample->buffer.getSample (0, 0), 1.0f);
        EXPECT_EQ (build.sample->buffer.getSample (0, 999), 1.0f);
    }

    PlaybackEdits huge;
    huge.fadeInMs = 1.0e30f;
    EXPECT_FLOAT_EQ (buildPlaybackSample (source, huge).sample->buffer.getSample (0, 500), 0.5f);
}

TEST (PlaybackBuild, copyKeepsTheRecordAndLeavesTheSourceAlone)
{
    auto source = makeRamp (5000, 22050.0);
    source.name = "ramp";
    source.path = "/x/ramp.wav";
    source.bitsPerSample = 24;
    source.numChannels = 6;
    const juce::AudioBuffer<float> before (source.buffer);

    PlaybackEdits edits;
    edits.reversed = true;
    edits.fadeInMs = 10.0f;
    const auto build = buildPlaybackSample (source, edits);
    EXPECT_EQ (build.sample->name, "ramp");
    EXPECT_EQ (build.sample->path, "/x/ramp.wav");
    EXPECT_EQ (build.sample->sampleRate, 22050.0);
    EXPECT_EQ (build.sample->bitsPerSample, 24u);
    EXPECT_EQ (build.sample->numChannels, 6u);
    EXPECT_EQ (build.sample->overview, source.overview);
    EXPECT_FALSE (build.sample->hasLoop);

    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (source.buffer.getSample (0, i), before.getSample (0, i));
}

TEST (PlaybackBuild, uneditedSampleIsSharedAndAnyEditCopies)
{
    const auto source = std::make_shared<SampleData> (makeRamp (4800, 48000.0));
    EXPECT_EQ (buildPlaybackSample (source, {}).sample, source);
    EXPECT_EQ (buildPlaybackSample (source, { { -5.0, 4800.0, 0.01f, 0.0f, 0, 0, false, false, 0, 0 }, false }).sample,
               source);

    const PlaybackEdits edited[] = {
        { { 1.0, -1.0, 0.0f, 0.0f, 0, 0, false, false, 0, 0 }, false },
        { { -1.0, 4799.0, 0.0f, 0.0f, 0, 0, false, false, 0, 0 }, false },
        { { -1.0, -1.0, 1.0f, 0.0f, 0, 0, false, false, 0, 0 }, false },
        { { -1.0, -1.0, 0.0f, 1.0f, 0, 0, false, false, 0, 0 }, false },
        { { -1.0, -1.0, 0.0f, 0.0f, 0, 0, false, false, 0, 0 }, true },
        { { -1.0, -1.0, 0.0f, 0.0f, 0, 0, true, false, 0, 0 }, false },
    };

    for (const auto& edits : edited)
    {
        const auto build = buildPlaybackSample (source, edits);
        EXPECT_NE (build.sample, source);
        EXPECT_EQ (build.sample->buffer.getNumSamples() > 0, true);
    }

    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (source->buffer.getSample (0, i), (float) i);
}

/** The loop crossfade written out independently: frames before the end take in the frames
    before the start. */
void expectCrossfade (const juce::AudioBuffer<float>& played, const juce::AudioBuffer<float>& unlooped, int start,
                      int end, int n)
{
    for (int ch = 0; ch < played.getNumChannels(); ++ch)
    {
        for (int i = 0; i < played.getNumSamples(); ++i)
        {
            float expected = unlooped.getSample (ch, i);

            if (i >= end - n && i < end)
            {
                const int k = i - (end - n);
                const float t = (float) k / (float) n;
                expected = (1.0f - t) * unlooped.getSample (ch, i) + t * unlooped.getSample (ch, start - n + k);
            }

            ASSERT_FLOAT_EQ (played.getSample (ch, i), expected) << "channel " << ch << " frame " << i;
        }
    }
}

TEST (PlaybackLoop, manualLoopIsCrossfadedAndMirroredWhenReversed)
{
    const auto source = *test::makeSineSample (220.0, 10000, 0.5f, 44100.0, 2);
    auto edits = manualLoop (1000, 5000);

    auto build = buildPlaybackSample (source, edits);
    ASSERT_TRUE (build.sample->hasLoop);
    EXPECT_EQ (build.sample->loopStart, 1000);
    EXPECT_EQ (build.sample->loopEnd, 5000);
    // n = min (4000 / 4, 0.02 s = 882, start 1000)
    expectCrossfade (build.sample->buffer, source.buffer, 1000, 5000, 882);
    auto region = mapLoopToSource (build.layout, 1000, 5000);
    EXPECT_EQ (region.start, 1000.0);
    EXPECT_EQ (region.end, 5000.0);

    edits.reversed = true;
    build = buildPlaybackSample (source, edits);
    ASSERT_TRUE (build.sample->hasLoop);
    EXPECT_EQ (build.sample->loopStart, 5000);
    EXPECT_EQ (build.sample->loopEnd, 9000);
    PlaybackEdits plain;
    plain.reversed = true;
    expectCrossfade (build.sample->buffer, buildPlaybackSample (source, plain).sample->buffer, 5000, 9000, 882);
    region = mapLoopToSource (build.layout, build.sample->loopStart, build.sample->loopEnd);
    EXPECT_EQ (region.start, 1000.0);
    EXPECT_EQ (region.end, 5000.0);
}

TEST (PlaybackLoop, manualLoopInATrimmedSampleAndItsLimits)
{
    const auto source = *test::makeSineSample (220.0, 20000, 0.5f, 44100.0, 2);
    auto edits = manualLoop (3000, 50000); // beyond the trim: ends two frames before the copy's end
    edits.trimStart = 2000.0;
    edits.trimEnd = 12000.0;

    const auto build = buildPlaybackSample (source, edits);
    ASSERT_TRUE (build.sample->hasLoop);
    EXPECT_EQ (build.sample->loopStart, 1000);
    EXPECT_EQ (build.sample->loopEnd, 9998);
    const auto region = mapLoopToSource (build.layout, build.sample->loopStart, build.sample->loopEnd);
    EXPECT_EQ (region.start, 3000.0);
    EXPECT_EQ (region.end, 11998.0);

    // Points far outside the int range of a frame difference still map without overflow.
    edits.manualLoopStart = std::numeric_limits<int>::min();
    edits.manualLoopEnd = std::numeric_limits<int>::max();
    edits.reversed = true;
    const auto extreme = buildPlaybackSample (source, edits);
    ASSERT_TRUE (extreme.sample->hasLoop);
    EXPECT_EQ (extreme.sample->loopStart, 0);
    EXPECT_EQ (extreme.sample->loopEnd, 9998);
}

TEST (PlaybackLoop, shortManualLoopFallsBackToTheAutomaticOne)
{
    const auto source = *test::makeSineSample (220.0, 44100, 0.5f, 44100.0, 2);
    auto edits = manualLoop (1000, 1100);

    PlaybackEdits automatic;
    automatic.loopOn = true;
    const auto expected = buildPlaybackSample (source, automatic);
    ASSERT_TRUE (expected.sample->hasLoop);

    const auto fallback = buildPlaybackSample (source, edits);
    ASSERT_TRUE (fallback.sample->hasLoop);
    EXPECT_EQ (fallback.sample->loopStart, expected.sample->loopStart);
    EXPECT_EQ (fallback.sample->loopEnd, expected.sample->loopEnd);
    EXPECT_NE (fallback.sample->loopStart, 1000);

    edits.manualLoopEnd = 1300;
    const auto manual = buildPlaybackSample (source, edits);
    EXPECT_EQ (manual.sample->loopStart, 1000);
    EXPECT_EQ (manual.sample->loopEnd, 1300);
}

TEST (PlaybackLoop, loopNearTheStartHasNoCrossfade)
{
    const auto source = *test::makeSineSample (220.0, 10000, 0.5f, 44100.0, 2);
    const auto edits = manualLoop (5, 5000);
    const auto build = buildPlaybackSample (source, edits);
    ASSERT_TRUE (build.sample->hasLoop);
    EXPECT_EQ (build.sample->loopStart, 5);
    expectCrossfade (build.sample->buffer, source.buffer, 5, 5000, 0);
}

/** Window loudness computed again here, straight from the rule: 2048-frame windows every 1024. */
std::vector<double> windowRms (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    std::vector<double> rms;

    for (int w = 0; w < std::max ((n - 2048) / 1024, 1); ++w)
    {
        double sum = 0.0;

        for (int k = 0; k < 2048; ++k)
        {
            const int i = std::min (w * 1024 + k, n - 1);
            const double mean = 0.5 * ((double) buffer.getSample (0, i) + buffer.getSample (1, i));
            sum += mean * mean;
        }

        rms.push_back (std::sqrt (sum / 2048.0));
    }

    return rms;
}

TEST (PlaybackLoop, automaticLoopOnADecayingToneFollowsItsRules)
{
    const double rate = 44100.0;
    const int frames = 88200;
    const auto mono = test::makeDecayingTone (220.0, rate, frames, 0.4, 1.0);
    juce::AudioBuffer<float> stereo (2, frames);
    stereo.copyFrom (0, 0, mono, 0, 0, frames);
    stereo.copyFrom (1, 0, mono, 0, 0, frames);
    const auto source = test::makeSampleData (stereo, rate);

    PlaybackEdits edits;
    edits.loopOn = true;
    const auto build = buildPlaybackSample (source, edits);
    ASSERT_TRUE (build.sample->hasLoop);
    const int start = build.sample->loopStart, end = build.sample->loopEnd;

    const auto rms = windowRms (source.buffer);
    const double peak = *std::max_element (rms.begin(), rms.end());
    int lastLoud = 0;

    for (int w = 0; w < (int) rms.size(); ++w)
        if (rms[(size_t) w] >= 0.2 * peak)
            lastLoud = w;

    const int radius = 2205; // 50 ms
    const int endTarget = std::min ((lastLoud + 2) * 1024, (int) (frames * 0.92));
    EXPECT_LE (std::abs (end - endTarget), radius);
    EXPECT_LT (endTarget, 44100); // the tone is silent after 1 s
    EXPECT_LE (source.buffer.getSample (0, end - 1), 0.0f);
    EXPECT_GT (source.buffer.getSample (0, end), 0.0f);

    const int startTarget = end - std::min (end / 2, 6615); // 150 ms before the end
    EXPECT_LE (std::abs (start - startTarget), radius);
    EXPECT_GE (start, (int) (frames * 0.05));
    EXPECT_GE (end - start, 1764); // 40 ms

    const int n = std::min ({ (end - start) / 4, 882, start });
    expectCrossfade (build.sample->buffer, source.buffer, start, end, n);
}

TEST (PlaybackLoop, tooShortOrQuietGetsNoLoop)
{
    PlaybackEdits edits;
    edits.loopOn = true;

    const auto shortTone = *test::makeSineSample (220.0, 8820, 0.5f, 44100.0, 2); // 0.2 s, below 11,025 frames
    const auto shortBuild = buildPlaybackSample (shortTone, edits);
    EXPECT_FALSE (shortBuild.sample->hasLoop);
    EXPECT_EQ (shortBuild.sample->loopStart, 0);
    EXPECT_EQ (shortBuild.sample->loopEnd, 0);

    const auto silence = makeConstant (44100, 44100.0, 0.0f);
    EXPECT_FALSE (buildPlaybackSample (silence, edits).sample->hasLoop);

    const auto whisper = *test::makeSineSample (220.0, 44100, 0.5f, 44100.0, 2);
    auto quiet = whisper;
    quiet.buffer.applyGain (1.0e-6f);
    EXPECT_FALSE (buildPlaybackSample (quiet, edits).sample->hasLoop);
}

TEST (ZeroCrossing, nearestRisingCrossingWithinTheRadius)
{
    // Rising crossings (sum goes from <= 0 to > 0) at frames 3 and 12.
    const float values[] = { 1, 1, 0, 1, 1, -1, -1, -1, -1, -1, -1, -1, 1, 1, -1, -1, -1, -1, -1, -1 };
    juce::AudioBuffer<float> buffer (2, 20);

    for (int i = 0; i < 20; ++i)
    {
        buffer.setSample (0, i, values[i] * 0.75f);
        buffer.setSample (1, i, values[i] * 0.25f);
    }

    const auto sample = test::makeSampleData (buffer, 44100.0);
    EXPECT_EQ (findNearestZeroCrossing (sample, 8, 10), 12); // 12 is 4 away, 3 is 5 away
    EXPECT_EQ (findNearestZeroCrossing (sample, 7, 10), 3);  // 12 is 5 away after 3 at 4
    EXPECT_EQ (findNearestZeroCrossing (sample, 10, 10), 12);
    EXPECT_EQ (findNearestZeroCrossing (sample, 8, 2), 8); // none within the radius
    EXPECT_EQ (findNearestZeroCrossing (sample, 8, 0), 8);
    EXPECT_EQ (findNearestZeroCrossing (sample, -5, 0), 1);
    EXPECT_EQ (findNearestZeroCrossing (sample, 100, 0), 18);
    EXPECT_EQ (findNearestZeroCrossing (sample, 100, 7), 12);
}
} // namespace
} // namespace qv
