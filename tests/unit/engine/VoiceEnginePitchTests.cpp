// Pitch measured from rendered audio: bend, glide, drop, tuning and the rate cap.
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

namespace qv::test
{
namespace
{
// Played at its root the sample gives 1000 Hz, or 48 output samples per cycle, so measured
// frequencies read directly as pitch ratios.
constexpr double sourceHz = 1000.0;

// Sets the engine up with two seconds of sine, enough for the pitches and render lengths used in
// these tests.
struct SinePlayer
{
    explicit SinePlayer (EngineSettings s)
    {
        engine.prepare (engineRate, 512);
        engine.settings = s;
        engine.setSample (makeSineSample (sourceHz, 2 * 48000));
    }

    // Centres the window on the moment of interest. In the middle of a glide the pitch is as far
    // above the target before the centre as below it after, or the reverse, so the average comes
    // close to the value at the centre.
    double frequencyAround (const juce::AudioBuffer<float>& out, int centre, int length) const
    {
        return zeroCrossingFrequency (out.getReadPointer (0), centre - length / 2, length, engineRate);
    }

    VoiceEngine engine;
};
} // namespace

TEST (VoiceEnginePitch, bendReachesItsTargetAfterThe10msRamp)
{
    struct Case
    {
        int wheel;
        double semitones;
    };
    // The wheel is a 14-bit value with its centre at 0x2000 (8192). The range is 2 semitones each
    // way, but the top value is 16383, one step short: 2 * 8191 / 8192 = 1.99976 semitones.
    for (const Case c : { Case { 0, -2.0 }, Case { 0x2000, 0.0 }, Case { 0x3FFF, 2.0 * 8191.0 / 8192.0 } })
    {
        SinePlayer player (flatSettings());
        // 9600 is not a multiple of the 512-sample block, so the bend starts inside a block.
        const int bendTime = 9600;
        const auto out = renderEvents (player.engine, { noteOnAt (0, 60), bendAt (bendTime, c.wheel) }, 24000);
        const double expected = sourceHz * semitoneRatio (c.semitones);
        EXPECT_NEAR (player.frequencyAround (out, 4800, 4800), sourceHz, 0.05) << "before the bend";
        // The ramp lasts 480 samples; the band-limiting filter takes up the new rate at the next
        // block start (10240), after which nothing moves.
        EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 10240 + 100, 9600, engineRate), expected, expected * 2.0e-5)
            << "wheel " << c.wheel;
    }
}

TEST (VoiceEnginePitch, bendRampIsHalfWayAfter5ms)
{
    SinePlayer player (flatSettings());
    const auto out = renderEvents (player.engine, { noteOnAt (0, 60), bendAt (9600, 0x3FFF) }, 12000);
    // Over the ramp the pitch rises linearly in semitones: the 10 ms after the bend average half way.
    const double measured = zeroCrossingFrequency (out.getReadPointer (0), 9600, 480, engineRate);
    // Half of the full upward bend, about 1 semitone or 1059.4 Hz. The window holds only some ten
    // cycles of a moving pitch, hence the wide 1 % tolerance.
    const double halfWay = sourceHz * semitoneRatio (8191.0 / 8192.0);
    EXPECT_NEAR (measured, halfWay, halfWay * 0.01);
}

TEST (VoiceEnginePitch, legatoGlideIsHalfWayInSemitonesMidGlideAndExactAtTheEnd)
{
    auto settings = flatSettings();
    settings.glideMode = 1;
    settings.glideTime = 200.0f;
    SinePlayer player (settings);
    const int pressE = 9600, glideSamples = 9600;
    const auto out = renderEvents (player.engine, { noteOnAt (0, 60), noteOnAt (pressE, 64) },
                                   pressE + glideSamples + 9600);
    // Half way from 60 to 64 is 62, or 1122.5 Hz. A glide linear in hertz would pass 1130 Hz here,
    // outside the 2 Hz tolerance.
    EXPECT_NEAR (player.frequencyAround (out, pressE + glideSamples / 2, 480), sourceHz * semitoneRatio (2.0), 2.0);
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), pressE + glideSamples + 10, 9000, engineRate),
                 sourceHz * semitoneRatio (4.0), 0.03);
    EXPECT_EQ (player.engine.lastPlayedNote.load(), 64);
}

TEST (VoiceEnginePitch, legatoGlidesBackToTheHeldKey)
{
    auto settings = flatSettings();
    settings.glideMode = 1;
    // 50 ms are 2400 samples, so the glide up ends at 7200 and the glide back at 16800. Both
    // windows below start after those points and see steady pitches.
    settings.glideTime = 50.0f;
    SinePlayer player (settings);
    const auto out = renderEvents (player.engine, { noteOnAt (0, 60), noteOnAt (4800, 67), noteOffAt (14400, 67) }, 28800);
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 9600, 4800, engineRate), sourceHz * semitoneRatio (7.0),
                 0.05);
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 19200, 9600, engineRate), sourceHz, 0.05);
    EXPECT_EQ (player.engine.lastPlayedNote.load(), 60);
}

TEST (VoiceEnginePitch, alwaysGlidesAFreshNoteFromTheLastGlideNote)
{
    auto settings = flatSettings();
    settings.glideMode = 2;
    settings.glideTime = 200.0f;
    // The first voice is silent by about 5040, well before the second note at 9600. The glide
    // therefore starts from a remembered note, not from a voice that still sounds.
    settings.release = 5.0f;
    SinePlayer player (settings);
    const auto out = renderEvents (player.engine, { noteOnAt (0, 72), noteOffAt (4800, 72), noteOnAt (9600, 60) },
                                   9600 + 19200);
    // Starts at note 72 (2 kHz) and glides down one octave over 200 ms: 6 semitones below 72 at half time.
    EXPECT_NEAR (player.frequencyAround (out, 9600 + 4800, 480), 2.0 * sourceHz * semitoneRatio (-6.0), 4.0);
    // The glide ends at 19200; the window begins 100 samples later.
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 9600 + 9700, 9000, engineRate), sourceHz, 0.05);
}

TEST (VoiceEnginePitch, alwaysHasNoGlideSourceAfterAllNotesOffAllSoundOffOrReset)
{
    enum class Forget
    {
        allNotesOff,
        allSoundOff,
        reset
    };
    for (const auto forget : { Forget::allNotesOff, Forget::allSoundOff, Forget::reset })
    {
        auto settings = flatSettings();
        settings.glideMode = 2;
        settings.glideTime = 200.0f;
        settings.release = 5.0f;
        SinePlayer player (settings);
        std::vector<TimedEvent> events { noteOnAt (0, 72), noteOffAt (4800, 72), noteOnAt (9728, 60) };
        // At 6000 the first voice has already finished its release, so the only thing left for the
        // controller to clear is the remembered glide source.
        if (forget != Forget::reset)
            events.push_back (controllerAt (6000, forget == Forget::allNotesOff ? 123 : 120));
        const auto out = renderEvents (player.engine, events, 9728 + 4800, 512, 1, [&] (int64_t start) {
            // 9216 is the block just before the one that starts with the new note at 9728, so the
            // reset falls between the two notes.
            if (forget == Forget::reset && start == 9216)
                player.engine.reset();
        });
        // Gliding from note 72 would start near 2 kHz and still be above 1.8 kHz here.
        EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 9728 + 200, 2400, engineRate), sourceHz, 0.5)
            << "forgotten by " << (int) forget;
    }
}

TEST (VoiceEnginePitch, legatoRetargetRestartsThePitchDrop)
{
    auto settings = flatSettings();
    settings.glideMode = 1;
    // 1 ms is 48 samples, which keeps the glide from overlapping the points where the drop is
    // measured.
    settings.glideTime = 1.0f;
    settings.dropOn = true;
    settings.dropSemis = 12;
    settings.dropTime = 100.0f;
    SinePlayer player (settings);
    const int retargetAt = 9600, dropSamples = 4800;
    const auto out = renderEvents (player.engine, { noteOnAt (0, 60), noteOnAt (retargetAt, 67) },
                                   retargetAt + 2 * dropSamples + 4800);
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 4800, 4800, engineRate), sourceHz * 0.5, 0.05)
        << "the first note's drop is complete";
    // Half-way through the restarted drop the new note sounds 6 semitones below its own pitch; a
    // drop that stayed down would sound 12 below from the start.
    const double newNote = sourceHz * semitoneRatio (7.0);
    // The new note alone is 1498.3 Hz; 6 semitones below it is 1059.5 Hz at sample 12000.
    EXPECT_NEAR (player.frequencyAround (out, retargetAt + dropSamples / 2, 480), newNote * semitoneRatio (-6.0), 3.0);
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), retargetAt + dropSamples + 100, 4800, engineRate),
                 newNote * 0.5, 0.05);
}

TEST (VoiceEnginePitch, dropFallsByItsDepthOverItsTimeAndStays)
{
    auto settings = flatSettings();
    settings.dropOn = true;
    settings.dropSemis = 12;
    settings.dropTime = 300.0f;
    SinePlayer player (settings);
    const auto out = renderEvents (player.engine, { noteOnAt (0, 60) }, 14400 + 9600);
    // The drop is linear in semitones: half of 12 gives 707 Hz, where a fall linear in hertz would
    // give 750 Hz.
    EXPECT_NEAR (player.frequencyAround (out, 7200, 480), sourceHz * semitoneRatio (-6.0), 2.0);
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 14400 + 10, 9000, engineRate), sourceHz * 0.5, 0.02);
}

TEST (VoiceEnginePitch, dropOfZeroSemitonesAndDropWithinOneSample)
{
    auto settings = flatSettings();
    settings.dropOn = true;
    settings.dropSemis = 0;
    SinePlayer none (settings);
    auto out = renderEvents (none.engine, { noteOnAt (0, 60) }, 9600);
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 100, 9000, engineRate), sourceHz, 0.02);

    settings.dropSemis = 12;
    // 0.001 ms is 0.048 samples at 48 kHz. A drop shorter than one sample must land on its full
    // depth at once.
    settings.dropTime = 0.001f;
    SinePlayer instant (settings);
    out = renderEvents (instant.engine, { noteOnAt (0, 60) }, 9600);
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 100, 9000, engineRate), sourceHz * 0.5, 0.02);
}

TEST (VoiceEnginePitch, tuningTable)
{
    struct Case
    {
        int coarse;
        float fine;
        int note;
        int root;
    };
    for (const Case c : { Case { 7, 50.0f, 60, 60 }, Case { -12, -100.0f, 60, 60 }, Case { 0, 25.0f, 48, 60 },
                          Case { 3, 0.0f, 62, 50 } })
    {
        auto settings = flatSettings();
        settings.tuneCoarse = c.coarse;
        settings.tuneFine = c.fine;
        SinePlayer player (settings);
        player.engine.rootNote = c.root;
        const auto out = renderEvents (player.engine, { noteOnAt (0, c.note) }, 9600);
        // Note distance, coarse and fine tuning simply add up in semitones, with fine in
        // hundredths. The first case gives 0 + 7 + 0.5 = 7.5 semitones, or 1542.2 Hz; the last
        // gives 12 + 3 = 15.
        const double expected = sourceHz * semitoneRatio (c.note - c.root + c.coarse + c.fine / 100.0);
        EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 200, 9000, engineRate), expected, expected * 2.0e-5)
            << c.coarse << " " << c.fine << " " << c.note;
    }
}

TEST (VoiceEnginePitch, sampleRateDifferenceSetsTheBaseRate)
{
    VoiceEngine engine;
    engine.prepare (engineRate, 512);
    engine.settings = flatSettings();
    // At the root note the engine must step 44100 / 48000 = 0.91875 source frames per output
    // sample. Stepping by whole frames would play the tone at 1088 Hz.
    engine.setSample (makeSineSample (sourceHz, 44100, 0.5f, 44100.0));
    const auto out = renderEvents (engine, { noteOnAt (0, 60) }, 9600);
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 200, 9000, engineRate), sourceHz, 0.02);
}

TEST (VoiceEngineSettings, valuesThatAreNotFiniteActAsTheirDefaults)
{
    // Glide, drop, the envelope, tuning and velocity are all heard in this phrase.
    const std::vector<TimedEvent> phrase { noteOnAt (0, 60, 100), noteOnAt (2000, 67, 80), noteOffAt (6000, 67),
                                           noteOffAt (7000, 60),  noteOnAt (9000, 62, 50), noteOffAt (11000, 62) };
    const std::pair<const char*, float EngineSettings::*> fields[] = {
        { "attack", &EngineSettings::attack },     { "decay", &EngineSettings::decay },
        { "sustain", &EngineSettings::sustain },   { "release", &EngineSettings::release },
        { "tuneFine", &EngineSettings::tuneFine }, { "glideTime", &EngineSettings::glideTime },
        { "dropTime", &EngineSettings::dropTime }, { "velSens", &EngineSettings::velSens },
    };
    for (const bool stretch : { false, true })
    {
        EngineSettings base;
        // Glide and drop are switched on so that glideTime and dropTime matter to the output. The
        // phrase's velocities stay below 127 because at 127 the gain is 1.0 for every velSens.
        base.glideMode = 2;
        base.dropOn = true;
        base.dropSemis = 5;
        base.stretch = stretch;
        const auto render = [&] (const EngineSettings& s) {
            SinePlayer player (s);
            return renderEvents (player.engine, phrase, 14000);
        };
        // The reference keeps the default in all the fields listed above. Each later render breaks
        // a single field and must match it exactly, so an infinite value has to act as the default
        // and not as the nearest limit.
        const auto expected = render (base);
        for (const auto& [name, field] : fields)
        {
            for (const float bad : { std::nanf (""), INFINITY, -INFINITY })
            {
                auto broken = base;
                broken.*field = bad;
                const auto out = render (broken);
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_EQ (out.getSample (0, i), expected.getSample (0, i))
                        << name << " = " << bad << (stretch ? " stretch" : " repitch") << " sample " << i;
            }
        }
    }
}

TEST (VoiceEnginePitch, rateIsCappedAt64SourceFramesPerOutputSample)
{
    // A 96 kHz sample five octaves up: 2 x 32 = 64 frames per sample; higher notes play no faster.
    for (const int note : { 60, 72 })
    {
        VoiceEngine engine;
        engine.prepare (engineRate, 512);
        // With root 0, note 60 lies five octaves up and note 72 six. Uncapped, note 72 would step
        // 128 frames per sample and end after 500 samples.
        engine.rootNote = 0;
        engine.settings = flatSettings();
        engine.setSample (makeConstantSample (64001, 1.0f, 96000.0));
        const auto out = renderEvents (engine, { noteOnAt (0, note) }, 2048);
        // Starts at -1 so that a silent render fails the check below.
        int lastSounding = -1;
        for (int i = 0; i < 2048; ++i)
            if (out.getSample (0, i) != 0.0f)
                lastSounding = i;
        EXPECT_EQ (lastSounding, 999) << note; // 1000 samples reach frame 64000, the last one
    }
}
} // namespace qv::test
