/*
 * Checks the root-note code from four sides: note and source labels, the rule that reads a note
 * from a file name, pitch detection on generated audio, and the consensus step that turns
 * fractional pitches into one note. Expected notes for generated tones mostly come from the
 * equal-temperament formula in a helper here, so they don't depend on the detector. Detection
 * takes a start and an end frame, and -1 for both covers the whole sample. An empty optional means
 * that no note was found, which the tests keep distinct from a wrong note.
 */
#include "SampleTestSupport.h"

#include "engine/RootNote.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv
{
namespace
{
// The octave is the note divided by 12, less 2: 70 / 12 is 5 with remainder 10, giving A# in
// octave 3. Numbers just outside 0 to 127 give an empty name.
TEST (NoteNames, sharpsWithMiddleCAsC3)
{
    EXPECT_EQ (getNoteName (-1), "");
    EXPECT_EQ (getNoteName (0), "C-2");
    EXPECT_EQ (getNoteName (60), "C3");
    EXPECT_EQ (getNoteName (69), "A3");
    EXPECT_EQ (getNoteName (70), "A#3");
    EXPECT_EQ (getNoteName (127), "G8");
    EXPECT_EQ (getNoteName (128), "");
}

TEST (NoteNames, sourceLabels)
{
    EXPECT_EQ (getRootNoteSourceLabel (RootNoteSource::savedMetadata), "SAVED");
    EXPECT_EQ (getRootNoteSourceLabel (RootNoteSource::fileName), "FILENAME");
    EXPECT_EQ (getRootNoteSourceLabel (RootNoteSource::detected), "DETECTED");
    EXPECT_EQ (getRootNoteSourceLabel (RootNoteSource::manualOverride), "MANUAL");
    EXPECT_EQ (getRootNoteSourceLabel (RootNoteSource::defaultNote), "NO PITCH");
}

// With several note tokens the last one counts: "Bell C4 take D2" gives D2, 2 + 24 + 24 = 50.
// Letters match in either case, but a flat sign must be a lower-case b, so "bb" is 70 and "CB" is
// nothing. A flat may cross the octave: Cb0 is -1 + 0 + 24 = 23.
TEST (FileNameRule, table)
{
    struct Case
    {
        const char* name;
        std::optional<int> note;
    };

    // Expected notes: pitch class + 12 x octave + 24, octave 3 when the token names none.
    const Case cases[] = {
        { "Vox C3", 60 },
        { "Pad F#-loop", 66 },
        { "Piano C3", 60 },
        { "Bass_A1", 45 },
        { "Kick 808", std::nullopt },
        { "Bell C4 take D2", 50 },
        { "Lead Eb", 63 },
        { "Cello", std::nullopt },
        { "Take A Breath", 69 },
        { "A4", 81 },
        { "Cb0", 23 },
        { "C10", std::nullopt },
        { "CB", std::nullopt },
        { "Dx", std::nullopt },
        { "D#x", std::nullopt },
        { "G#8", std::nullopt }, // 128
        { "G8", 127 },
        { "c3", 60 },
        { "bb", 70 },
        { "Horn g#2 (soft)", 56 },
        { "C3 Pad", 60 },
        { "", std::nullopt },
        { "Sax \xc3\xa9t\xc3\xa9 E", 64 },
    };

    // The names are decoded as UTF-8 because the last one holds multi-byte characters.
    for (const auto& c : cases)
        EXPECT_EQ (rootNoteFromFileName (juce::String::fromUTF8 (c.name)), c.note) << c.name;
}

/** 1.5 seconds of a signal at a sample rate. */
SampleData makeToneSample (double hz, double sampleRate, bool saw = false)
{
    const int frames = (int) (1.5 * sampleRate);
    juce::AudioBuffer<float> buffer (1, frames);

    for (int i = 0; i < frames; ++i)
    {
        // The phase is kept as a fraction of a cycle from 0 to 1, which the saw maps straight to a
        // ramp from -1 to 1.
        const double phase = std::fmod (hz * i / sampleRate, 1.0);
        const double value = saw ? 2.0 * phase - 1.0 : std::sin (juce::MathConstants<double>::twoPi * phase);
        buffer.setSample (0, i, (float) (0.5 * value));
    }

    return test::makeSampleData (buffer, sampleRate);
}

int expectedNote (double hz)
{
    return (int) std::lround (69.0 + 12.0 * std::log2 (hz / 440.0));
}

TEST (Detection, sinesAndASawAtCommonRates)
{
    struct Tone
    {
        double hz;
        bool saw;
    };

    const Tone tones[] = { { 55.0, false },  { 110.0, false },  { 261.63, false },
                           { 440.0, false }, { 1000.0, false }, { 110.0, true } };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& tone : tones)
        {
            SCOPED_TRACE (juce::String (tone.hz) + (tone.saw ? " Hz saw at " : " Hz sine at ") + juce::String (rate));
            const auto sample = makeToneSample (tone.hz, rate, tone.saw);
            EXPECT_EQ (detectRootNote (sample, -1, -1), expectedNote (tone.hz));
        }
    }
}

TEST (Detection, higherRatesAreDecimatedBeforeDetection)
{
    for (double rate : { 88200.0, 176400.0, 192000.0 })
        EXPECT_EQ (detectRootNote (makeToneSample (440.0, rate), -1, -1), 69) << rate;
}

TEST (Detection, stereoUsesTheChannelMean)
{
    // Both channels carry the same tone, so their mean is the tone itself and the note stays 57.
    auto sample = makeToneSample (220.0, 44100.0);
    juce::AudioBuffer<float> stereo (2, sample.buffer.getNumSamples());
    stereo.copyFrom (0, 0, sample.buffer, 0, 0, stereo.getNumSamples());
    stereo.copyFrom (1, 0, sample.buffer, 0, 0, stereo.getNumSamples());
    EXPECT_EQ (detectRootNote (test::makeSampleData (stereo, 44100.0), -1, -1), 57);

    // Opposite channels cancel: the mean is silent.
    stereo.applyGain (1, 0, stereo.getNumSamples(), -1.0f);
    EXPECT_EQ (detectRootNote (test::makeSampleData (stereo, 44100.0), -1, -1), std::nullopt);
}

TEST (Detection, silenceChordAndShortRegionsGiveNothing)
{
    const juce::AudioBuffer<float> silence (1, 44100);
    juce::AudioBuffer<float> cleared (silence);
    // A buffer built with a size has undefined contents until it is cleared.
    cleared.clear();
    EXPECT_EQ (detectRootNote (test::makeSampleData (cleared, 44100.0), -1, -1), std::nullopt);

    // An equal-tempered C minor-seventh spread over three octaves has no common period in range.
    juce::AudioBuffer<float> chord (1, 66150);
    chord.clear();

    // Adding hz to the argument gives each partial its own starting phase. Five partials of 0.15
    // peak at no more than 0.75, so the sum can't clip.
    for (double hz : { 130.81, 311.13, 392.00, 466.16, 1046.5 })
        for (int i = 0; i < chord.getNumSamples(); ++i)
            chord.getWritePointer (
                0)[i] += (float) (0.15 * std::sin (juce::MathConstants<double>::twoPi * hz * i / 44100.0 + hz));

    EXPECT_EQ (detectRootNote (test::makeSampleData (chord, 44100.0), -1, -1), std::nullopt);

    const auto tone = makeToneSample (440.0, 44100.0);
    // 4095 frames are too few even for a steady tone, whether the region lies inside the sample or
    // runs to its end. A negative start with an end of 0 isn't taken as an empty region: the tone
    // is still found.
    EXPECT_EQ (detectRootNote (tone, 1000, 1000 + 4095), std::nullopt);
    EXPECT_EQ (detectRootNote (tone, 1000, 1000 + 20000), 69);
    EXPECT_EQ (detectRootNote (tone, tone.buffer.getNumSamples() - 4095, -1), std::nullopt);
    EXPECT_EQ (detectRootNote (tone, -50, 0), 69);
}

TEST (Detection, aRegionFindsItsOwnPitch)
{
    // 1 s of 220 Hz, then 1 s of 660 Hz.
    auto low = makeToneSample (220.0, 44100.0);
    auto high = makeToneSample (660.0, 44100.0);
    juce::AudioBuffer<float> joined (1, 88200);
    joined.copyFrom (0, 0, low.buffer, 0, 0, 44100);
    joined.copyFrom (0, 44100, high.buffer, 0, 0, 44100);
    const auto sample = test::makeSampleData (joined, 44100.0);

    // The two regions meet at frame 44100, so each holds just one of the tones.
    EXPECT_EQ (detectRootNote (sample, 0, 44100), expectedNote (220.0));
    EXPECT_EQ (detectRootNote (sample, 44100, -1), expectedNote (660.0));
}

TEST (Detection, aRegionOfA96kHzSampleFindsItsOwnPitch)
{
    // Decimation covers only the region, with its edge frames repeated at both ends.
    auto low = makeToneSample (220.0, 96000.0);
    auto high = makeToneSample (660.0, 96000.0, true);
    juce::AudioBuffer<float> joined (1, 2 * 144000);
    joined.copyFrom (0, 0, low.buffer, 0, 0, 144000);
    joined.copyFrom (0, 144000, high.buffer, 0, 0, 144000);
    const auto sample = test::makeSampleData (joined, 96000.0);

    // Frame 144000 is the joint, 1.5 seconds in at 96 kHz.
    EXPECT_EQ (detectRootNote (sample, 0, 144000), expectedNote (220.0));
    EXPECT_EQ (detectRootNote (sample, 144000, -1), expectedNote (660.0));
    // The region ends at 108191, still within the low tone, so only its length can make it fail.
    // Halving the rate leaves 8191 / 2 = 4095 frames, which is too short although the undecimated
    // count isn't.
    EXPECT_EQ (detectRootNote (sample, 100000, 100000 + 8191), std::nullopt) << "4,095 decimated frames";
}

TEST (Detection, tenMinutesOfStereoAt96kHzGiveTheNoteOfTheTone)
{
    // What a ten-minute stereo file at 96 kHz decodes to: the longest sample kept.
    SampleData sample;
    sample.sampleRate = 96000.0;
    // Ten minutes at 96 kHz are 57.6 million frames, about 460 MB for two float channels. Filling
    // the sample in place spares the test a second buffer of that size.
    sample.buffer.setSize (2, maxSampleFrames);
    for (int i = 0; i < maxSampleFrames; ++i)
    {
        // Time must be a double: near 600 seconds, neighbouring floats are about 0.00006 s apart,
        // several times the frame spacing of 0.00001 s.
        const double t = i / sample.sampleRate;
        // The weaker partial is an octave up, so the sum still repeats 220 times a second and the
        // expected note is that of the lower tone.
        const auto value = (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                    + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t));
        sample.buffer.setSample (0, i, value);
        // Unequal levels in the same phase give a mean of 0.9 times the value, so nothing cancels.
        sample.buffer.setSample (1, i, 0.8f * value);
    }

    EXPECT_EQ (detectRootNote (sample, -1, -1), expectedNote (220.0));
    EXPECT_EQ (detectRootNote (sample, maxSampleFrames / 2, -1), expectedNote (220.0));
}

// The inputs are in ascending order. A run of close pitches needs at least two members and more
// than half of the list: 3 of 4 is enough, 3 of 6 isn't, 4 of 6 is.
TEST (Consensus, agreementRules)
{
    EXPECT_EQ (findConsensusNote ({}), std::nullopt);
    EXPECT_EQ (findConsensusNote ({ 69.0 }), std::nullopt);
    EXPECT_EQ (findConsensusNote ({ 69.1, 69.4 }), 69);
    EXPECT_EQ (findConsensusNote ({ 69.0, 69.5 }), std::nullopt); // not less than 0.5 apart
    EXPECT_EQ (findConsensusNote ({ 60.0, 67.0, 72.0 }), std::nullopt);
    EXPECT_EQ (findConsensusNote ({ 60.0, 60.2, 72.0, 73.0 }), std::nullopt); // 4 need a run of 3
    EXPECT_EQ (findConsensusNote ({ 60.0, 60.2, 60.3, 73.0 }), 60);
    EXPECT_EQ (findConsensusNote ({ 60.4, 60.5, 60.6 }), 60); // the middle one, 60.5, to even
    EXPECT_EQ (findConsensusNote ({ 61.4, 61.5, 61.6 }), 62);
    // Notes from 12 to 108 are accepted, judged after rounding: 108.3 becomes 108 and passes,
    // while 108.6 becomes 109 and is dropped.
    EXPECT_EQ (findConsensusNote ({ 11.0, 11.1 }), std::nullopt);
    EXPECT_EQ (findConsensusNote ({ 12.0, 12.1 }), 12);
    EXPECT_EQ (findConsensusNote ({ 108.2, 108.3 }), 108);
    EXPECT_EQ (findConsensusNote ({ 108.6, 108.7 }), std::nullopt);
    // Two runs of equal length: the first (lowest) wins.
    EXPECT_EQ (findConsensusNote ({ 50.0, 50.1, 50.2, 70.0, 70.1, 70.2 }), std::nullopt);
    EXPECT_EQ (findConsensusNote ({ 50.0, 50.1, 50.2, 50.3, 70.0, 70.1 }), 50);
}
} // namespace
} // namespace qv
