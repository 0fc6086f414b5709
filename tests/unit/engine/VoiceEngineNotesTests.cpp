// Notes, velocity, stealing, trigger modes and glide modes, read off rendered audio. A constant
// 1.0 sample with a flat envelope makes each voice's output equal to its velocity gain.
#include "EngineTestHelpers.h"

#include "AudioMeasure.h"

#include <gtest/gtest.h>

namespace qv::test
{
namespace
{
constexpr int settleSamples = 400; // the band-limiting cascade rings briefly on a note's first frames

// Sets the engine up in the order prepare, settings, sample. The default sample has 96000 frames,
// far more than the renders here consume, so a held note does not fall silent by running off its
// end.
struct Player
{
    explicit Player (EngineSettings s, std::shared_ptr<SampleData> sample = makeConstantSample (96000))
    {
        engine.prepare (engineRate, 512);
        engine.settings = s;
        engine.setSample (std::move (sample));
    }

    // Event times count from 0 in each call, but the engine keeps its voices and held keys from
    // one call to the next. A second call therefore continues from the state the first one left.
    juce::AudioBuffer<float> play (const std::vector<TimedEvent>& events, int total, int blockSize = 512)
    {
        return renderEvents (engine, events, total, blockSize);
    }

    VoiceEngine engine;
};

/** Output level in units of 1/127: with velSens 1 the sum of the sounding voices' MIDI velocities. */
double velocityUnitsAt (const juce::AudioBuffer<float>& out, int index)
{
    // Velocity 127 gives a gain of 1.0, so multiplying by 127 turns the level back into
    // velocities. Voices of velocity 2, 4, 8 and 16 sum to 30/127 and read as 30.
    return out.getSample (0, index) * 127.0;
}
} // namespace

TEST (VoiceEngineVelocity, gainFollowsVelocityAndSensitivity)
{
    struct Case
    {
        float velSens;
        int velocity;
    };
    // The pairs cover both ends of the sensitivity range and values between them. With velSens 0
    // even velocity 1 must play at full level, and velocity 127 gives 1.0 whatever the
    // sensitivity.
    for (const Case c : { Case { 1.0f, 127 }, Case { 1.0f, 64 }, Case { 1.0f, 1 }, Case { 0.5f, 1 }, Case { 0.5f, 127 },
                          Case { 0.0f, 1 }, Case { 0.25f, 100 } })
    {
        auto settings = flatSettings();
        settings.velSens = c.velSens;
        Player player (settings);
        const auto out = player.play ({ noteOnAt (0, 60, c.velocity) }, 1024);
        // velSens blends between the velocity gain and unity. For velSens 0.25 and velocity 100
        // this is 0.25 * 0.7874 + 0.75 = 0.9469.
        const double expected = c.velSens * (c.velocity / 127.0) + (1.0 - c.velSens);
        EXPECT_NEAR (out.getSample (0, settleSamples), expected, 1.0e-5)
            << "velSens " << c.velSens << " velocity " << c.velocity;
        // The published velocity is the raw one and is not scaled by velSens: velocity 1 at
        // velSens 0.5 sounds at 0.504 but is published as 1/127.
        EXPECT_FLOAT_EQ (player.engine.lastVelocity.load(), c.velocity / 127.0f);
    }
}

TEST (VoiceEngineStealing, tableOfStealingOrders)
{
    // Velocities are powers of two so the surviving set reads off the summed level.
    struct Step
    {
        // False makes the step a note-off, and its velocity is then not used.
        bool on;
        int note;
        int velocity;
    };
    struct Case
    {
        const char* name;
        int voices;
        bool mono;
        std::vector<Step> steps;
        double expectedUnits;
    };
    // Each expected value is the sum of the velocities still sounding. In the first case 60 is
    // stolen, leaving 2 + 4 + 8 + 16 = 30. In the third, 62 is let go before 61, yet 61 is the one
    // stolen because age counts from the note's start: 1 + 4 + 8 + 16 = 29, with released 62 still
    // sounding.
    const std::vector<Case> cases {
        { "fifth note steals the oldest",
          4,
          false,
          { { true, 60, 1 }, { true, 61, 2 }, { true, 62, 4 }, { true, 63, 8 }, { true, 64, 16 } },
          30 },
        { "a released voice goes first even when newer",
          4,
          false,
          { { true, 60, 1 }, { true, 61, 2 }, { true, 62, 4 }, { true, 63, 8 }, { false, 62, 0 }, { true, 64, 16 } },
          27 },
        { "the older of two released voices goes first",
          4,
          false,
          { { true, 60, 1 }, { true, 61, 2 }, { true, 62, 4 }, { true, 63, 8 }, { false, 62, 0 }, { false, 61, 0 }, { true, 64, 16 } },
          29 },
        { "limit 1", 1, false, { { true, 60, 1 }, { true, 61, 2 } }, 2 },
        { "limit 0 acts as 1", 0, false, { { true, 60, 1 }, { true, 61, 2 }, { true, 62, 4 } }, 4 },
        { "mono fades every voice out", 8, true, { { true, 60, 1 }, { true, 61, 2 }, { true, 62, 4 } }, 4 },
        { "mono note-off releases only its own note", 8, true, { { true, 60, 1 }, { true, 61, 2 }, { false, 60, 0 } }, 2 },
    };

    for (const auto& c : cases)
    {
        auto settings = flatSettings();
        settings.voices = c.voices;
        settings.mono = c.mono;
        Player player (settings);
        std::vector<TimedEvent> events;
        int64_t t = 0;
        for (const auto& step : c.steps)
        {
            events.push_back (step.on ? noteOnAt (t, step.note, step.velocity) : noteOffAt (t, step.note));
            // 600 samples between steps leave room for the 144-sample fade of a stolen voice, so
            // one steal is over before the next step begins.
            t += 600;
        }
        // After the loop t lies one step past the last event, so the level read at t + 500 is 1100
        // samples after that event, when fades and the filter's ringing are over.
        const auto out = player.play (events, (int) t + 600);
        // Released voices decay by well under 1 % over the test, far less than one velocity unit.
        EXPECT_NEAR (velocityUnitsAt (out, (int) t + 500), c.expectedUnits, 0.25) << c.name;
    }
}

TEST (VoiceEngineStealing, voiceLimitAboveSixteenActsAsSixteen)
{
    // The limit of 20 has room for all 17 notes, so without the cap at 16 nothing would be stolen
    // and the level would read 153 instead of 152.
    for (const int limit : { 16, 20 })
    {
        auto settings = flatSettings();
        settings.voices = limit;
        Player player (settings);
        std::vector<TimedEvent> events;
        for (int i = 0; i < 17; ++i)
            events.push_back (noteOnAt (i * 500, 40 + i, i + 1));
        const auto out = player.play (events, 17 * 500 + 500);
        // 1 + 2 + ... + 17 = 153, less the oldest voice (velocity 1).
        EXPECT_NEAR (velocityUnitsAt (out, 17 * 500 + 400), 152.0, 0.25) << "limit " << limit;
        // Read after the render, when the stolen voice has finished its fade and no longer counts.
        EXPECT_EQ (player.engine.activeVoiceCount.load(), 16);
    }
}

TEST (VoiceEngineStealing, stolenVoiceFadesLinearlyOver144Samples)
{
    // The fade length is fixed in samples, not in time: 144 samples are 3 ms at 48 kHz and 1.5 ms
    // at 96 kHz. The sample is made at the same rate as the engine so that both runs step through
    // it alike.
    for (const double rate : { 48000.0, 96000.0 })
    {
        auto settings = flatSettings();
        settings.voices = 1;
        VoiceEngine engine;
        engine.prepare (rate, 512);
        engine.settings = settings;
        engine.setSample (makeConstantSample (96000, 1.0f, rate));
        // The new note has velocity 1, so it adds only 1/127 on top of the fade being measured.
        const auto out = renderEvents (engine, { noteOnAt (0, 60, 127), noteOnAt (1000, 61, 1) }, 1400);
        const double newVoice = 1.0 / 127.0;
        // The first 30 samples are left out because the new voice's filter is still settling
        // there. At k = 71 the old voice is at 1 - 72/144 = 0.5, and the sum is 0.5079.
        for (int k = 30; k < 140; ++k)
            ASSERT_NEAR (out.getSample (0, 1000 + k), 1.0 - (k + 1) / 144.0 + newVoice, 1.0e-4)
                << "rate " << rate << " k " << k;
        EXPECT_NEAR (out.getSample (0, 1000 + 143), newVoice, 1.0e-5);
        EXPECT_NEAR (out.getSample (0, 1300), newVoice, 1.0e-5);
        EXPECT_EQ (engine.activeVoiceCount.load(), 1);
    }
}

TEST (VoiceEngineTrigger, oneShotIgnoresNoteOffOnANonLoopingSample)
{
    auto settings = flatSettings();
    // With a 5 ms release an obeyed note-off at 480 would bring silence by about sample 720, so
    // full level at 2000 can only mean that it was ignored.
    settings.release = 5.0f;
    settings.oneShot = true;
    Player player (settings, makeConstantSample (4800));
    const auto out = player.play ({ noteOnAt (0, 60, 127), noteOffAt (480, 60) }, 6000);
    EXPECT_NEAR (out.getSample (0, 2000), 1.0f, 1.0e-5);
    EXPECT_NEAR (out.getSample (0, 4797), 1.0f, 1.0e-4);
    // The voice plays to the last source frame and ends there.
    for (int i = 4799; i < 6000; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
    EXPECT_EQ (player.engine.activeVoiceCount.load(), 0);
}

TEST (VoiceEngineTrigger, oneShotReleasesALoopingSampleAndAllNotesOffReleasesEverything)
{
    auto settings = flatSettings();
    settings.release = 5.0f;
    settings.oneShot = true;

    auto looping = makeConstantSample (4800);
    // A looping voice has no end of its own, so in one-shot mode the note-off must still stop it.
    // The render is 2048 samples long and does not reach loopEnd, so the loop flag alone makes the
    // difference here.
    looping->hasLoop = true;
    looping->loopStart = 1000;
    looping->loopEnd = 4000;
    Player loopPlayer (settings, looping);
    auto out = loopPlayer.play ({ noteOnAt (0, 60, 127), noteOffAt (480, 60) }, 2048);
    EXPECT_NEAR (out.getSample (0, 470), 1.0f, 1.0e-5);
    EXPECT_EQ (out.getSample (0, 1500), 0.0f);

    Player plain (settings, makeConstantSample (48000));
    // Controller 123 is all notes off. Unlike a single note-off it also releases a one-shot voice
    // on a sample without a loop, long before the 48000 frames run out.
    out = plain.play ({ noteOnAt (0, 60, 127), controllerAt (480, 123) }, 2048);
    EXPECT_NEAR (out.getSample (0, 470), 1.0f, 1.0e-5);
    EXPECT_EQ (out.getSample (0, 1500), 0.0f);
    EXPECT_EQ (plain.engine.activeVoiceCount.load(), 0);
}

TEST (VoiceEngineTrigger, allSoundOffFadesIn144SamplesWithoutRelease)
{
    Player player (flatSettings());
    // Controller 120 is all sound off. The flat settings have a long release, so reaching silence
    // within 146 samples shows that the short fade is used in its place.
    const auto out = player.play ({ noteOnAt (0, 60, 127), noteOnAt (0, 64, 127), controllerAt (1000, 120) }, 1400);
    EXPECT_NEAR (out.getSample (0, 999), 2.0f, 1.0e-4);
    // Both voices fade together: 72 of the 144 steps are done at this sample, so the sum of 2.0
    // has dropped to 1.0.
    EXPECT_NEAR (out.getSample (0, 1000 + 71), 2.0 * (1.0 - 72.0 / 144.0), 1.0e-4);
    EXPECT_NEAR (out.getSample (0, 1000 + 143), 0.0f, 1.0e-5f);
    EXPECT_EQ (out.getSample (0, 1000 + 146), 0.0f);
    EXPECT_EQ (player.engine.activeVoiceCount.load(), 0);
}

TEST (VoiceEngineTiming, noteOnAtSample100LeavesEarlierSamplesExactlyZero)
{
    Player player (flatSettings());
    const auto out = player.play ({ noteOnAt (100, 60, 127) }, 512);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
    // Only a non-zero value is asked for, since the filter has not settled on the note's first
    // sample.
    EXPECT_NE (out.getSample (0, 100), 0.0f);
    EXPECT_EQ (player.engine.lastPlayedNote.load(), 60);
    EXPECT_EQ (player.engine.activeVoiceCount.load(), 1);
}

TEST (VoiceEngineTiming, eventsBeyondTheBlockAreHandledAtItsEnd)
{
    VoiceEngine engine;
    engine.prepare (engineRate, 512);
    engine.settings = flatSettings();
    engine.setSample (makeConstantSample (48000));

    juce::AudioBuffer<float> block (1, 512);
    juce::MidiBuffer late;
    // The position 700 lies outside the 512-sample block. The event must neither be dropped nor
    // sound early: the block stays silent, yet the voice already counts as active when the block
    // ends.
    late.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 700);
    engine.renderNextBlock (block, late);
    EXPECT_EQ (peak (block.getReadPointer (0), 512), 0.0f);
    EXPECT_EQ (engine.activeVoiceCount.load(), 1);

    juce::MidiBuffer none;
    engine.renderNextBlock (block, none);
    // The voice started at the end of the previous block sounds from the very first sample of this
    // one.
    EXPECT_NE (block.getSample (0, 0), 0.0f);
}

TEST (VoiceEngineTiming, eventsOfAnEmptyBlockAreHandledAsAtTheNextBlocksStart)
{
    // Hosts call with blocks of no samples that carry events.
    auto settings = flatSettings();
    settings.release = 5.0f;
    Player player (settings);
    juce::AudioBuffer<float> held (1, 1024);
    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    player.engine.renderNextBlock (held, noteOn);
    ASSERT_NEAR (held.getSample (0, 1000), 1.0f, 1.0e-5);

    // A buffer with a channel but no samples. The note-off in it has no output to act on, so its
    // effect must carry over into the next block.
    juce::AudioBuffer<float> empty (1, 0);
    juce::MidiBuffer noteOff;
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    player.engine.renderNextBlock (empty, noteOff);

    // The 5 ms release (240 samples) runs from the next block's first sample.
    juce::AudioBuffer<float> after (1, 1024);
    player.engine.renderNextBlock (after, {});
    // Already below full level at sample 0, which shows that the release does not wait for a later
    // sample.
    EXPECT_LT (after.getSample (0, 0), 1.0f);
    EXPECT_EQ (after.getSample (0, 300), 0.0f);
    EXPECT_EQ (player.engine.activeVoiceCount.load(), 0);

    // A note started in an empty block plays exactly as one started at the next block's sample 0.
    Player early (flatSettings()), onTime (flatSettings());
    juce::AudioBuffer<float> a (1, 512), b (1, 512);
    early.engine.renderNextBlock (empty, noteOn);
    // The voice count is published even by a call that renders no samples.
    EXPECT_EQ (early.engine.activeVoiceCount.load(), 1);
    early.engine.renderNextBlock (a, {});
    // The comparison is exact, so the empty block may not advance the voice, its envelope or its
    // filter by even one sample.
    onTime.engine.renderNextBlock (b, noteOn);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
}

TEST (VoiceEngineTiming, noSampleMeansNoVoiceAndNothingPublished)
{
    VoiceEngine engine;
    engine.prepare (engineRate, 512);
    const auto out = renderEvents (engine, { noteOnAt (0, 60, 127) }, 512);
    EXPECT_EQ (peak (out.getReadPointer (0), 512), 0.0f);
    EXPECT_EQ (engine.activeVoiceCount.load(), 0);
    // -1 is the value for no note played yet; a note-on without a sample must leave it untouched.
    EXPECT_EQ (engine.lastPlayedNote.load(), -1);
}

TEST (VoiceEngineOutput, stereoSampleFeedsBothChannelsAndMonoOutputHearsChannelZero)
{
    // The channels differ so that a swap or a mix shows up. Mono output must read 0.25, where an
    // average of the two would read 0.5.
    juce::AudioBuffer<float> audio (2, 48000);
    for (int i = 0; i < 48000; ++i)
    {
        audio.setSample (0, i, 0.25f);
        audio.setSample (1, i, 0.75f);
    }
    Player player (flatSettings(), makeSample (audio));
    const auto stereo = renderEvents (player.engine, { noteOnAt (0, 60, 127) }, 1024, 512, 2);
    EXPECT_NEAR (stereo.getSample (0, settleSamples), 0.25f, 1.0e-5);
    EXPECT_NEAR (stereo.getSample (1, settleSamples), 0.75f, 1.0e-5);

    Player monoOut (flatSettings(), makeSample (audio));
    const auto mono = renderEvents (monoOut.engine, { noteOnAt (0, 60, 127) }, 1024, 512, 1);
    EXPECT_NEAR (mono.getSample (0, settleSamples), 0.25f, 1.0e-5);

    Player monoSource (flatSettings(), makeConstantSample (48000, 0.5f));
    const auto both = renderEvents (monoSource.engine, { noteOnAt (0, 60, 127) }, 1024, 512, 2);
    // A one-channel sample must reach both outputs identically, so equality is exact.
    EXPECT_EQ (both.getSample (0, settleSamples), both.getSample (1, settleSamples));
}

//==============================================================================
// Glide modes. Voice counts come from the output level of the constant sample and the published
// values; pitches are measured in the pitch tests.

TEST (VoiceEngineGlide, legatoKeepsOneVoiceAndReleasesWithTheLastKey)
{
    auto settings = flatSettings();
    settings.glideMode = 1;
    settings.release = 5.0f;
    Player player (settings);
    const auto out = player.play (
        { noteOnAt (0, 60, 127), noteOnAt (1000, 64, 64), noteOffAt (2000, 64), noteOffAt (3000, 60) }, 5000);
    // The second key has velocity 64. A retriggered voice would read 0.504 and an added one 1.504,
    // so 1.0 proves that the first voice simply carries on.
    EXPECT_NEAR (out.getSample (0, 1500), 1.0f, 1.0e-4); // one voice, the first note's velocity
    EXPECT_NEAR (out.getSample (0, 2500), 1.0f, 1.0e-4);
    // When 64 is let go the voice returns to the key still held, and the published note follows
    // it. Only the release of 60 at 3000 starts the 240-sample release.
    EXPECT_EQ (player.engine.lastPlayedNote.load(), 60);
    EXPECT_EQ (out.getSample (0, 4000), 0.0f);
    EXPECT_EQ (player.engine.activeVoiceCount.load(), 0);
}

TEST (VoiceEngineGlide, newKeyWithin40msOfTheReleaseContinuesTheVoiceLaterStartsAFreshOne)
{
    auto settings = flatSettings();
    settings.glideMode = 1;
    // The release is long enough for the old voice to be well audible when the new key arrives, in
    // both halves of the test.
    settings.release = 1000.0f;
    {
        Player player (settings);
        // Released in block 2 (1024), pressed again in block 3: 512 samples later, under 40 ms (1920).
        const auto out = player.play ({ noteOnAt (0, 60, 127), noteOffAt (1024, 60), noteOnAt (1536, 62, 1) }, 3072);
        // The new key's velocity is 1, so a level near 1.0 must come from the first voice with its
        // old velocity.
        EXPECT_GT (out.getSample (0, 2500), 0.95f) << "the releasing voice is glided and its envelope restarted";
        EXPECT_EQ (player.engine.activeVoiceCount.load(), 1);
    }
    {
        Player player (settings);
        const auto out = player.play ({ noteOnAt (0, 60, 127), noteOffAt (1024, 60), noteOnAt (1024 + 2048, 62, 1) }, 4096);
        // The gap of 2048 samples exceeds 1920. At 3900 the old voice would be only 60 ms into its
        // 1000 ms release, so this low level also shows that the fresh start cuts the old tail
        // short.
        EXPECT_NEAR (out.getSample (0, 3900), 1.0 / 127.0, 1.0e-4) << "a fresh voice with its own velocity";
    }
}

TEST (VoiceEngineGlide, switchingFromOffToLegatoWithKeysHeldReleasesEveryKey)
{
    auto settings = flatSettings();
    settings.release = 5.0f;
    Player player (settings);
    // The two voices start with glide off, and the mode changes at the block starting at 1024
    // while both keys are down. Each voice must still answer its own note-off: 2.0, then 1.0 after
    // 2048, then silence after 3072.
    const auto out = renderEvents (
        player.engine, { noteOnAt (0, 60, 127), noteOnAt (0, 64, 127), noteOffAt (2048, 60), noteOffAt (3072, 64) },
        5120, 512, 1, [&] (int64_t start) { player.engine.settings.glideMode = start >= 1024 ? 1 : 0; });
    EXPECT_NEAR (out.getSample (0, 2000), 2.0f, 1.0e-4);
    EXPECT_NEAR (out.getSample (0, 3000), 1.0f, 1.0e-4) << "the first key's voice is released on its key";
    EXPECT_EQ (out.getSample (0, 5000), 0.0f);
    EXPECT_EQ (player.engine.activeVoiceCount.load(), 0);
}

TEST (VoiceEngineGlide, switchingThroughOffLeavesNoStaleHeldKey)
{
    auto settings = flatSettings();
    // 100 ms are 4800 samples, so C, released at 1024, is still sounding when E arrives at 2048.
    settings.release = 100.0f;
    settings.glideMode = 1;
    Player player (settings);
    // Legato: C held. Off: C released. Legato again: E pressed and released while C's release tail
    // still sounds. E's note-off must release the voice, not glide it back to a key no longer held.
    const auto mode = [&] (int64_t start) { player.engine.settings.glideMode = (start >= 1024 && start < 2048) ? 0 : 1; };
    const auto out = renderEvents (
        player.engine, { noteOnAt (0, 60, 127), noteOffAt (1024, 60), noteOnAt (2048, 64, 127), noteOffAt (3072, 64) },
        24000, 512, 1, mode);
    // E's release ends near 3072 + 4800 = 7872. A voice wrongly glided back to C would be held and
    // still sound here.
    EXPECT_EQ (out.getSample (0, 23000), 0.0f);
    EXPECT_EQ (player.engine.activeVoiceCount.load(), 0);
}

TEST (VoiceEngineGlide, controllersAndResetForgetHeldKeys)
{
    auto settings = flatSettings();
    settings.glideMode = 1;
    settings.release = 5.0f;
    Player player (settings);
    // Held C is forgotten by controller 123, so the next key starts a fresh voice (its own velocity).
    const auto out = player.play ({ noteOnAt (0, 60, 127), controllerAt (500, 123), noteOnAt (4000, 64, 1) }, 5000);
    // The gap of 3500 samples is also beyond the 40 ms window, so only a C still thought to be
    // held could keep the old voice at level 1.0.
    EXPECT_NEAR (out.getSample (0, 4800), 1.0 / 127.0, 1.0e-4);
    EXPECT_EQ (player.engine.lastPlayedNote.load(), 64);

    player.engine.reset();
    EXPECT_EQ (player.engine.activeVoiceCount.load(), 0);
    // Key 64 was not let go before the reset. If it were remembered, this note would continue at
    // velocity 1 instead of starting at its own full level.
    const auto afterReset = player.play ({ noteOnAt (0, 67, 127) }, 1024);
    EXPECT_NEAR (afterReset.getSample (0, 800), 1.0f, 1.0e-4);
}
} // namespace qv::test
