#include "engine/LofiProcessor.h"
#include "engine/OfflineRender.h"
#include "engine/VoiceEngine.h"

#include "AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int tail = 480;

/** A mono sample at 48 kHz: `value` (a constant, or a 440 Hz sine of that amplitude) in
    [soundStart, soundEnd) seconds, silence elsewhere. */
std::shared_ptr<qv::SampleData> makeFixtureSample (double seconds, float value, bool sine, double soundStart = 0.0,
                                                   double soundEnd = 1.0e9)
{
    auto sample = std::make_shared<qv::SampleData>();
    sample->buffer.setSize (1, (int) std::lround (seconds * rate));
    sample->buffer.clear();
    for (int i = 0; i < sample->buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        if (t >= soundStart && t < soundEnd)
            sample->buffer.setSample (
                0, i, sine ? (float) (value * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)) : value);
    }
    sample->sampleRate = rate;
    sample->numChannels = 1;
    sample->name = "fixture";
    return sample;
}

qv::OfflineRenderRequest requestFor (std::shared_ptr<qv::SampleData> sample)
{
    qv::OfflineRenderRequest r;
    r.sample = std::move (sample);
    return r;
}

/** Samples it takes the engine's last frame to be reached: the sound ends there. */
int playedSamples (double sourceSeconds, double playbackRate)
{
    return (int) std::ceil (sourceSeconds * rate / playbackRate);
}

/** The live chain the plug-in runs at 48 kHz in 512-sample blocks: engine, lofi, gain. */
juce::AudioBuffer<float> renderLive (const qv::OfflineRenderRequest& r, int noteOffAt, int numBlocks)
{
    auto engine = std::make_unique<qv::VoiceEngine>();
    engine->prepare (rate, block);
    engine->setSample (r.sample);
    engine->rootNote.store (r.rootNote);
    qv::LofiProcessor lofi;
    lofi.prepare (rate, block, 2);
    juce::SmoothedValue<float> gain;
    gain.reset ((int) std::floor (rate * 0.02));
    gain.setCurrentAndTargetValue (std::pow (10.0f, r.outputGainDb * 0.05f));

    juce::AudioBuffer<float> out (2, numBlocks * block);
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, r.note, (juce::uint8) 127), 0);
        if (noteOffAt >= b * block && noteOffAt < (b + 1) * block)
            midi.addEvent (juce::MidiMessage::noteOff (1, r.note), noteOffAt - b * block);
        engine->settings = r.engine;
        engine->renderNextBlock (buffer, midi);
        lofi.process (buffer, r.lofi);
        gain.applyGain (buffer, block);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * block, buffer, c, 0, block);
    }
    return out;
}

void expectFadedEnd (const juce::AudioBuffer<float>& out, int length)
{
    ASSERT_GE (length, 96);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (out.getSample (c, length - 1), 0.0f);
}
} // namespace

TEST (OfflineRender, nothingToRenderGivesLengthZero)
{
    int length = -1;
    auto none = qv::renderNoteOffline (qv::OfflineRenderRequest {}, length);
    EXPECT_EQ (length, 0);
    EXPECT_EQ (none.getNumSamples(), 0);

    auto empty = std::make_shared<qv::SampleData>();
    empty->buffer.setSize (1, 0);
    length = -1;
    qv::renderNoteOffline (requestFor (empty), length);
    EXPECT_EQ (length, 0);
}

TEST (OfflineRender, silentSampleOrHundredDecibelsDownRendersNothing)
{
    int length = -1;
    qv::renderNoteOffline (requestFor (makeFixtureSample (0.5, 0.0f, false)), length);
    EXPECT_EQ (length, 0);

    for (const float db : { -100.0f, -140.0f })
    {
        auto r = requestFor (makeFixtureSample (0.5, 0.5f, true));
        r.outputGainDb = db;
        length = -1;
        qv::renderNoteOffline (r, length);
        EXPECT_EQ (length, 0) << db;
    }
}

TEST (OfflineRender, loopingSineHoldsTwoSecondsThenReleases)
{
    auto sample = makeFixtureSample (1.0, 0.5f, true); // 440 whole periods: a seamless loop
    sample->hasLoop = true;
    sample->loopStart = 0;
    sample->loopEnd = sample->buffer.getNumSamples() - 1;
    auto r = requestFor (sample);
    r.engine.release = 200.0f;

    int length = 0;
    const auto out = qv::renderNoteOffline (r, length);

    // Held for exactly 2 s, then a 9600-sample linear release: the sine's 0.5 peak falls below
    // 0.0001 about two samples before the release ends; 480 samples of tail follow.
    const int noteOff = 96000, releaseEnd = noteOff + 9600;
    EXPECT_LE (length, releaseEnd + tail);
    EXPECT_GE (length, releaseEnd + tail - 120);
    expectFadedEnd (out, length);
    EXPECT_NEAR (qv::test::rms (out.getReadPointer (0) + noteOff - 4800, 4800), 0.5 / std::sqrt (2.0), 0.01);
    EXPECT_NEAR (qv::test::rms (out.getReadPointer (1) + noteOff + 4800 - 240, 480), 0.25 / std::sqrt (2.0), 0.01);
}

TEST (OfflineRender, oneSecondSampleAtItsRootEndsWithItsTrimmedTail)
{
    auto r = requestFor (makeFixtureSample (1.0, 0.5f, true));
    int length = 0;
    const auto out = qv::renderNoteOffline (r, length);
    EXPECT_NEAR (length, 48000 + tail, 3);
    expectFadedEnd (out, length);

    EXPECT_NEAR (qv::test::dominantFrequency (out.getReadPointer (0), 24000, rate), 440.0, 1.0);
}

TEST (OfflineRender, rendersOfOneRequestAreIdentical)
{
    auto r = requestFor (makeFixtureSample (0.4, 0.6f, true));
    r.note = 64;
    r.lofi.on = true;
    r.lofi.drive = 40.0f;
    r.lofi.bits = 8;
    r.lofi.rate = 11025.0f;
    r.lofi.highPassHz = 200.0f;
    r.lofi.lowPassHz = 8000.0f;
    r.outputGainDb = -3.0f;

    int lengthA = 0, lengthB = 0;
    const auto a = qv::renderNoteOffline (r, lengthA);
    const auto b = qv::renderNoteOffline (r, lengthB);
    ASSERT_GT (lengthA, 0);
    ASSERT_EQ (lengthA, lengthB);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) lengthA), 0);
}

TEST (OfflineRender, equalsTheLiveChainSampleForSampleUpToTheEndFade)
{
    auto r = requestFor (makeFixtureSample (0.5, 0.5f, true));
    r.rootNote = 60;
    r.note = 67;
    r.engine.attack = 5.0f;
    r.engine.sustain = 0.7f;
    r.engine.decay = 100.0f;
    r.engine.release = 300.0f;
    r.engine.tuneFine = 10.0f;
    r.lofi.on = true;
    r.lofi.drive = 30.0f;
    r.lofi.bits = 10;
    r.lofi.rate = 20000.0f;
    r.lofi.mix = 70.0f;
    r.lofi.highPassHz = 90.0f;
    r.lofi.lowPassHz = 9000.0f;
    r.outputGainDb = -6.0f;

    int length = 0;
    const auto offline = qv::renderNoteOffline (r, length);
    ASSERT_GT (length, 96);

    const double playbackRate = std::pow (2.0, (7.0 + 0.1) / 12.0);
    const int noteOffAt = (int) ((0.5 / playbackRate + 0.02) * rate);
    const auto live = renderLive (r, noteOffAt, length / block + 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length - 96; ++i)
            ASSERT_EQ (offline.getSample (c, i), live.getSample (c, i)) << "channel " << c << " sample " << i;

    // The last 96 samples fade linearly to zero: sample end - 1 - i is scaled by i / 96.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 96; ++i)
            ASSERT_EQ (offline.getSample (c, length - 1 - i), live.getSample (c, length - 1 - i) * ((float) i / 96.0f))
                << i;
}

TEST (OfflineRender, noteLengthFollowsThePlaybackRate)
{
    // A constant sample ends where the engine reaches its last frame; 480 samples of tail follow.
    struct Case
    {
        int root;
        int note;
        bool stretch;
        double seconds;
        double playbackRate;
    };
    const Case cases[] = {
        { 60, 60, false, 1.0, 1.0 },
        { 60, 72, false, 1.0, 2.0 },
        { 60, 48, false, 0.5, 0.5 },
        { 60, 72, true, 0.5, 1.0 }, // stretch keeps the sample's own speed
    };
    for (const auto& c : cases)
    {
        auto r = requestFor (makeFixtureSample (c.seconds, 0.5f, false));
        r.rootNote = c.root;
        r.note = c.note;
        r.engine.stretch = c.stretch;
        r.engine.release = 1.0f;
        int length = 0;
        qv::renderNoteOffline (r, length);
        const int soundEnd = playedSamples (c.seconds, c.playbackRate);
        if (c.stretch)
            EXPECT_GE (length, soundEnd + tail) << c.note; // the shifter's tail comes on top
        else
            EXPECT_NEAR (length, soundEnd + tail, 3) << c.note;
    }
}

TEST (OfflineRender, eightOctavesUpTheNoteOffComesAtTheEstimate)
{
    // r = 256, but the engine caps its rate at 64: the key is lifted at 0.02 s + length / 256 and
    // the 1 ms release ends the sound before the sample does.
    auto r = requestFor (makeFixtureSample (10.0, 0.5f, false));
    r.rootNote = 20;
    r.note = 116;
    r.engine.release = 1.0f;
    int length = 0;
    qv::renderNoteOffline (r, length);
    const int noteOffAt = (int) ((10.0 / 256.0 + 0.02) * rate);
    EXPECT_NEAR (length, noteOffAt + 48 + tail, 3);
}

TEST (OfflineRender, pitchDropIsCountedInTheNoteLength)
{
    // Gate mode, 200 ms release: a note-off before the sample's end would shorten the sound.
    struct Case
    {
        double seconds;
        int semis;
        float dropMs;
    };
    const Case cases[] = {
        { 1.0, 12, 300.0f },  // ends after the drop, at half speed
        { 0.1, 12, 2000.0f }, // ends during the drop
    };
    for (const auto& c : cases)
    {
        auto r = requestFor (makeFixtureSample (c.seconds, 0.5f, false));
        r.engine.dropOn = true;
        r.engine.dropSemis = c.semis;
        r.engine.dropTime = c.dropMs;

        // Source seconds played after t seconds: integral of 2^(-semis * min(t, T) / (12 T)).
        const double T = c.dropMs / 1000.0, k = c.semis * std::log (2.0) / (12.0 * T);
        const double duringDrop = (1.0 - std::exp (-k * T)) / k;
        const double playedFor = c.seconds <= duringDrop ? -std::log (1.0 - c.seconds * k) / k
                                                         : T + (c.seconds - duringDrop) / std::pow (2.0, -c.semis / 12.0);
        int length = 0;
        const auto out = qv::renderNoteOffline (r, length);
        EXPECT_NEAR (length, playedFor * rate + tail, 4) << c.seconds;
        // Still at full level just before the sample runs out: no note-off came first.
        EXPECT_NEAR (out.getSample (0, (int) (playedFor * rate) - 200), 0.5f, 0.01f) << c.seconds;
    }
}

TEST (OfflineRender, oneShotStopsSoonAfterItsSoundEndsBeforeTheNoteOff)
{
    // 3 s file: sound for 1 s, silence, then sound again from 2 s that the render never reaches.
    auto sample = makeFixtureSample (3.0, 0.5f, true);
    for (int i = 48000; i < 96000; ++i)
        sample->buffer.setSample (0, i, 0.0f);
    auto r = requestFor (sample);
    r.engine.oneShot = true;
    int length = 0;
    qv::renderNoteOffline (r, length);
    // The engine's anti-alias filter rings for a few dozen samples after the hard cut.
    EXPECT_GE (length, 48000 + tail - 3);
    EXPECT_LE (length, 48000 + tail + 100);
}

TEST (OfflineRender, oneShotWithLeadingSilenceStillRendersItsSound)
{
    // Half a second of silence before the sound (a reversed one-shot looks like this): the early
    // stop must wait until the note has been heard.
    auto r = requestFor (makeFixtureSample (1.0, 0.5f, true, 0.5));
    r.engine.oneShot = true;
    int length = 0;
    const auto out = qv::renderNoteOffline (r, length);
    EXPECT_NEAR (length, 48000 + tail, 3);
    EXPECT_NEAR (qv::test::rms (out.getReadPointer (0) + 30000, 12000), 0.5 / std::sqrt (2.0), 0.01);
}

TEST (OfflineRender, neverRunsMoreThanOneBlockPastTheBound)
{
    auto sample = makeFixtureSample (1.0, 0.5f, true);
    sample->hasLoop = true;
    sample->loopStart = 0;
    sample->loopEnd = sample->buffer.getNumSamples() - 1;
    auto r = requestFor (sample);
    r.maxSeconds = 1.5; // the note-off at 2 s is never reached
    int length = 0;
    const auto out = qv::renderNoteOffline (r, length);
    const int blocks = (72000 + block - 1) / block;
    EXPECT_EQ (length, blocks * block);
    expectFadedEnd (out, length);
}

TEST (OfflineRender, nonFiniteGainRendersAtZeroDecibels)
{
    auto r = requestFor (makeFixtureSample (0.3, 0.5f, true));
    int reference = 0;
    const auto expected = qv::renderNoteOffline (r, reference);
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        r.outputGainDb = bad;
        int length = 0;
        const auto out = qv::renderNoteOffline (r, length);
        ASSERT_EQ (length, reference);
        EXPECT_EQ (std::memcmp (out.getReadPointer (0), expected.getReadPointer (0), sizeof (float) * (size_t) length), 0);
    }
}

TEST (OfflineRender, settingsThatAreNotFiniteRenderAsTheirDefaults)
{
    // Every float setting takes its default, in the note length and render length too: the note
    // outlasts the shortest render a broken length would fall back to.
    auto r = requestFor (makeFixtureSample (1.5, 0.5f, true));
    r.engine.dropOn = true;
    r.lofi.on = true;
    int reference = 0;
    const auto expected = qv::renderNoteOffline (r, reference);
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto broken = r;
        for (auto* value : { &broken.engine.attack, &broken.engine.decay, &broken.engine.sustain,
                             &broken.engine.release, &broken.engine.tuneFine, &broken.engine.glideTime,
                             &broken.engine.dropTime, &broken.engine.velSens, &broken.lofi.drive, &broken.lofi.rate,
                             &broken.lofi.mix, &broken.lofi.highPassHz, &broken.lofi.lowPassHz })
            *value = bad;
        int length = 0;
        const auto out = qv::renderNoteOffline (broken, length);
        ASSERT_EQ (length, reference) << bad;
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (out.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * (size_t) length), 0)
                << bad;
    }
}
