// Band-limited rendering: the anti-alias cascade's design and response, spectra of played
// sines, the loop wrap, and block-size independence.
#include "EngineTestHelpers.h"

#include "AudioMeasure.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>

namespace qv::test
{
namespace
{
/** Magnitude of the voice's six-section cascade at a frequency, from its coefficients. */
double cascadeMagnitude (const EngineVoice& voice, double hz, double sampleRate)
{
    // The point on the unit circle is taken at a negative angle, so z already stands for a
    // one-frame delay and the b and a coefficients multiply its rising powers directly.
    const std::complex<double> z = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / sampleRate);
    std::complex<double> h = 1.0;
    for (const auto& s : voice.antiAlias.sections)
        h *= (s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z);
    return std::abs (h);
}

/** The 12th-order Butterworth low-pass after the bilinear transform. */
double butterworthMagnitude (double hz, double cutoff, double sampleRate)
{
    const double pi = juce::MathConstants<double>::pi;
    // Both frequencies go through the same tangent warping, so x is exactly 1 at the cutoff. The
    // power is twice the order, 2 x 12 = 24, because it is applied to the squared magnitude.
    const double x = std::tan (pi * hz / sampleRate) / std::tan (pi * cutoff / sampleRate);
    return 1.0 / std::sqrt (1.0 + std::pow (x, 24.0));
}

// Largest power among the bins whose centre lies within width Hz of hz, both ends included.
// Returns 0 when no bin falls in that range.
double maxPowerNear (const std::vector<double>& power, double binHz, double hz, double width)
{
    double best = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
        if (std::abs ((double) k * binHz - hz) <= width)
            best = std::max (best, power[k]);
    return best;
}
} // namespace

TEST (AntiAliasDesign, cutoffFollowsTheRateAndRedesignsOnlyOnAOnePercentChange)
{
    EngineVoice voice;
    voice.antiAlias.design (2.0, 48000.0);
    // The cutoff is 0.45 of the sample rate divided by the playback rate: 0.45 x 48000 / 2 = 10800
    // Hz.
    EXPECT_DOUBLE_EQ (voice.antiAlias.cutoff, 0.225 * 48000.0);
    voice.antiAlias.design (0.5, 48000.0);
    // Rates below 1 do not raise the cutoff. Dividing by 0.5 would give 43200 Hz, beyond the 24000
    // Hz half rate, so it stays at 21600 Hz.
    EXPECT_DOUBLE_EQ (voice.antiAlias.cutoff, 0.45 * 48000.0);
    voice.antiAlias.design (0.5 * 1.0099, 48000.0);
    EXPECT_DOUBLE_EQ (voice.antiAlias.cutoff, 0.45 * 48000.0) << "below 1 %: kept";
    voice.antiAlias.design (2.0 * 1.011, 48000.0);
    EXPECT_DOUBLE_EQ (voice.antiAlias.cutoff, 0.45 * 48000.0 / 2.022) << "at 1 % or more: redesigned";
}

TEST (AntiAliasDesign, cascadeIsATwelfthOrderButterworth)
{
    EngineVoice voice;
    // The rates put the cutoff at 21600, 10800, 5400 and 1350 Hz. One voice serves them all, since
    // each step is far above the one percent that triggers a new design.
    for (const double rate : { 1.0, 2.0, 4.0, 16.0 })
    {
        voice.antiAlias.design (rate, 48000.0);
        for (const double hz : { 100.0, 1000.0, 0.5 * voice.antiAlias.cutoff, voice.antiAlias.cutoff,
                                 1.2 * voice.antiAlias.cutoff, 1.5 * voice.antiAlias.cutoff })
        {
            // Only rate 1 gets here: 1.2 x 21600 = 25920 Hz and 1.5 x 21600 = 32400 Hz lie beyond
            // half the sample rate, where a digital filter merely mirrors its lower response.
            if (hz >= 24000.0)
                continue;
            const double expected = butterworthMagnitude (hz, voice.antiAlias.cutoff, 48000.0);
            EXPECT_NEAR (toDecibels (cascadeMagnitude (voice, hz, 48000.0)), toDecibels (expected), 0.01)
                << rate << " " << hz;
        }
        // A fixed figure that does not lean on butterworthMagnitude: half the power at the cutoff
        // is 10 log10 (0.5) = -3.0103 dB.
        EXPECT_NEAR (toDecibels (cascadeMagnitude (voice, voice.antiAlias.cutoff, 48000.0)), -3.0103, 0.01);
    }
}

TEST (AntiAliasRender, fifteenKilohertzAnOctaveUpLeavesItsAliasAtLeast50dBDown)
{
    VoiceEngine engine;
    engine.prepare (engineRate, 512);
    engine.settings = flatSettings();
    const auto sample = makeSineSample (15000.0, 96000, 0.5f);
    engine.setSample (sample);
    // Note 72 reads two sample frames per output frame, so 24000 frames use up 48000 of the 96000
    // and the tone lasts through the measured stretch.
    const auto out = renderEvents (engine, { noteOnAt (0, 72) }, 24000);

    const int n = 16384;
    const auto reference = powerSpectrum (sample->buffer.getReadPointer (0, 2000), n);
    // Starting 4000 frames in leaves the note's onset out of the spectrum, and 4000 + 16384 stays
    // within the 24000 rendered frames.
    const auto played = powerSpectrum (out.getReadPointer (0, 4000), n);
    const double binHz = engineRate / (2.0 * (double) played.size());
    const double sourcePeak = maxPowerNear (reference, binHz, 15000.0, 100.0);
    // 30 kHz folds to 18 kHz.
    EXPECT_LT (10.0 * std::log10 (maxPowerNear (played, binHz, 18000.0, 100.0) / sourcePeak), -50.0);
    // The whole spectrum is held to the same limit, so the tone cannot turn up at some other
    // frequency. By butterworthMagnitude, 15 kHz against the 10.8 kHz cutoff of rate 2 is about 58
    // dB down.
    EXPECT_LT (10.0 * std::log10 (*std::max_element (played.begin(), played.end()) / sourcePeak), -50.0);
}

TEST (AntiAliasRender, fourKilohertzAnOctaveUpKeepsItsLevelAtEightKilohertz)
{
    VoiceEngine engine;
    engine.prepare (engineRate, 512);
    engine.settings = flatSettings();
    const auto sample = makeSineSample (4000.0, 96000, 0.5f);
    engine.setSample (sample);
    const auto out = renderEvents (engine, { noteOnAt (0, 72) }, 24000);

    EXPECT_NEAR (dominantFrequency (out.getReadPointer (0, 4000), 16384, engineRate), 8000.0, 1.0);
    // Both stretches hold whole cycles, so a cut-off period cannot skew the level: 19200 frames
    // are 3200 cycles of 8 kHz and 1600 cycles of 4 kHz.
    const double level = toDecibels (rms (out.getReadPointer (0, 4000), 19200)
                                     / rms (sample->buffer.getReadPointer (0, 4000), 19200));
    EXPECT_NEAR (level, 0.0, 0.2);
}

TEST (VoiceRenderLoop, wrapsByExactlyTheLoopLengthAlsoDuringTheRelease)
{
    juce::AudioBuffer<float> audio (1, 4000);
    // The slow ramp on top of the sine gives the audio no exact period, so a loop length that is
    // wrong by even one frame shows up in the comparison.
    for (int i = 0; i < 4000; ++i)
        audio.setSample (0, i, (float) std::sin (0.013 * i) * 0.5f + 0.0001f * (float) i);
    auto sample = makeSample (audio);
    sample->hasLoop = true;
    sample->loopStart = 1000;
    sample->loopEnd = 3000;

    VoiceEngine engine;
    engine.prepare (engineRate, 512);
    engine.settings = flatSettings();
    engine.setSample (sample);
    // Note 60 plays one sample frame per output frame, so output 3000 is the first wrapped frame
    // and must repeat output 1000. The comparison ends at 4899, just before the second wrap and
    // the note-off, both at 5000.
    const auto out = renderEvents (engine, { noteOnAt (0, 60), noteOffAt (5000, 60) }, 12000);

    // The cascade re-runs from 96 frames before the new position: the wrapped audio matches the
    // first pass closely at once, and exactly once its slowest (near-Nyquist) section has settled.
    for (int k = 0; k < 1900; ++k)
        ASSERT_NEAR (out.getSample (0, 3000 + k), out.getSample (0, 1000 + k), k < 400 ? 2.0e-3 : 1.0e-5) << k;
    EXPECT_EQ (engine.activeVoiceCount.load(), 1) << "a loop keeps the released voice beyond the sample's length";
    EXPECT_GT (peak (out.getReadPointer (0, 11000), 1000), 0.1f);
}

TEST (VoiceRenderBlocks, blockSizes1And64And512RenderIdenticalAudio)
{
    // The band-limiting design and the stretch ratio follow the pitch once per block segment, so
    // bends, glides and drops are left out: every note here plays at a constant rate.
    auto sample = makeSineSample (440.0, 30000, 0.5f, 44100.0, 2);
    // A separate copy, so setting the loop leaves the plain sample untouched.
    auto looped = std::make_shared<SampleData> (*sample);
    looped->hasLoop = true;
    looped->loopStart = 5000;
    looped->loopEnd = 20000;

    // Positions such as 37, 700 and 701 fall inside a block of 64 or 512 but start a block of
    // their own at size 1. With three voices, the fourth note at 701 has to take one that is still
    // sounding.
    const std::vector<TimedEvent> events {
        noteOnAt (0, 60, 100),     noteOnAt (37, 64, 90),     noteOnAt (700, 67, 30),    noteOnAt (701, 71, 127),
        noteOffAt (2000, 64),      noteOnAt (2500, 48, 80),   noteOnAt (3333, 84, 60),   noteOffAt (5000, 60),
        noteOnAt (9000, 55, 70),   controllerAt (15000, 123), noteOnAt (15500, 62, 110), controllerAt (20000, 120),
        noteOnAt (20100, 59, 127),
    };
    for (const bool stretch : { false, true })
    {
        auto settings = flatSettings();
        settings.attack = 3.0f;
        settings.decay = 40.0f;
        settings.sustain = 0.6f;
        settings.release = 30.0f;
        settings.voices = 3;
        settings.stretch = stretch;
        settings.tuneFine = 13.0f;

        std::vector<juce::AudioBuffer<float>> outputs;
        // A new engine for each size, always prepared for 512 frames, so the way the output is cut
        // into blocks is the one difference between the runs.
        for (const int blockSize : { 1, 64, 512 })
        {
            VoiceEngine engine;
            engine.prepare (engineRate, 512);
            engine.settings = settings;
            engine.setSample (looped);
            outputs.push_back (renderEvents (engine, events, 24000, blockSize, 2));
        }
        // The run with single-frame blocks is the reference. Comparing bytes allows no rounding
        // difference, however small.
        for (size_t i = 1; i < outputs.size(); ++i)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (std::memcmp (outputs[0].getReadPointer (c), outputs[i].getReadPointer (c), sizeof (float) * 24000), 0)
                    << (stretch ? "stretch" : "repitch") << " block size #" << i << " channel " << c;
        // Silent outputs would also be identical, so the reference must contain real sound.
        EXPECT_GT (peak (outputs[0].getReadPointer (0), 24000), 0.1f);
    }
}
} // namespace qv::test
