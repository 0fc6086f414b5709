/*
 * Runs the installed factory presets through a real processor. InstalledContent points the content
 * directory at a temporary folder and lets one short-lived processor fill it; each test then
 * builds further processors that find those files. The tests go from listing, to loading and
 * comparing state, to rendering audio with playNote and measuring it. InstalledContent has to be
 * declared before the processor under test, both so that the files exist and so that the folder
 * outlives the processor.
 */
#include "AudioMeasure.h"
#include "FactoryExpectations.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace qv::test::factory;

/** A content folder filled by constructing a processor, as on a first start. */
struct InstalledContent
{
    qv::test::TempFolder folder;
    // Members initialise in declaration order: the folder exists before its path is put into the
    // variable, and the variable is set before the constructor body starts a processor. Reordering
    // these would send the content elsewhere.
    qv::test::ScopedEnvironment environment { "QUORVEL_CONTENT_DIR", folder.get().getFullPathName() };

    // The constructor of the processor does the installing, so the object can be dropped at once.
    InstalledContent() { qv::QuorvelProcessor firstStart; }

    juce::File preset (const ExpectedPreset& row) const
    {
        return folder.file ("Factory Presets").getChildFile (juce::String (row.name) + ".quorvel");
    }
    juce::File sample (const ExpectedPreset& row) const
    {
        return folder.file ("Factory Samples").getChildFile (row.sampleFile);
    }
};

/** Plays one note from frame 0 and returns the left channel of `blocks` blocks of 512 frames. */
std::vector<float> playNote (qv::QuorvelProcessor& processor, int note, int blocks)
{
    // Preparing again on each call starts a new run at the rate and block size used below.
    processor.prepareToPlay (44100.0, 512);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        // A negative note means no note at all. The note starts in the first block at full
        // velocity and gets no note-off, so it is held for the whole run.
        if (b == 0 && note >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        // processBlock works in place, so the previous block's output would otherwise be handed
        // back as input.
        buffer.clear();
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    return out;
}

TEST (FactoryPresetPlayback, theEightFactoryPresetsAreListedInNameOrder)
{
    const InstalledContent content;
    qv::QuorvelProcessor processor;

    const auto list = processor.listPresets();
    juce::StringArray names;
    for (const auto& entry : list)
    {
        EXPECT_TRUE (entry.isFactory);
        names.add (entry.name);
    }
    // This is name order, not table order: Dead Drop 808 is second in expectedPresets but fourth
    // here.
    EXPECT_EQ (names, (juce::StringArray { "808 Bass", "Arcade Organ", "Chip Pluck", "Dead Drop 808", "Fairlight Vox",
                                           "First Crush Bell", "Linn Snare Lead", "SP1200 Kick Bass" }));
}

TEST (FactoryPresetPlayback, eachPresetLoadsWithTheDefaultsPlusItsOverridesAndPlaysItsSample)
{
    const InstalledContent content;

    for (const auto& row : expectedPresets)
    {
        SCOPED_TRACE (row.name);
        // A new processor for each row, so no value left by the previous preset can hide a missing
        // override.
        qv::QuorvelProcessor processor;

        const auto result = processor.loadPresetFile (content.preset (row));
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (processor.takeSnapshot().presetName, row.name);
        EXPECT_EQ (processor.takeSnapshot().sampleState, qv::SampleState::loaded);
        EXPECT_EQ (juce::File (processor.takeSnapshot().samplePath), content.sample (row));
        EXPECT_EQ (processor.takeSnapshot().rootNote, row.rootNote);

        for (const auto& [id, defaultValue] : parameterDefaults)
        {
            const auto* raw = processor.getParameterTree().getRawParameterValue (id);
            ASSERT_NE (raw, nullptr) << id;
            const double want = expectedValue (row, id);
            // Ten times looser than the check of the files, as the value has also passed through
            // the live parameter: 2 for 20000, 0.0001 for values up to 1.
            EXPECT_NEAR (raw->load(), want, 1.0e-4 * std::max (1.0, std::abs (want))) << id;
        }

        // Silence without a note, sound with one at the root.
        const auto silent = playNote (processor, -1, 4);
        EXPECT_EQ (qv::test::peak (silent.data(), (int) silent.size()), 0.0f);
        // Eight blocks are 4096 frames, about 93 ms. This follows the silent run because its note
        // is never released.
        const auto played = playNote (processor, row.rootNote, 8);
        EXPECT_GT (qv::test::rms (played.data(), (int) played.size()), 0.01);
    }
}

TEST (FactoryPresetPlayback, theArcadeOrganSoundsAtItsRootPitch)
{
    const InstalledContent content;
    qv::QuorvelProcessor processor;
    ASSERT_TRUE (processor.loadPresetFile (content.preset (expectedPresets[5])).wasOk());

    // Note 60 is the root of this preset, so the sample plays untransposed at 261.63 Hz.
    const auto played = playNote (processor, 60, 24);
    // Past the 25 ms attack, where the organ holds steady.
    const int from = 4096;
    // The 8192 frames left after the skip last about 186 ms, close to one cycle of the 5.2 Hz
    // vibrato. The vibrato swings by 0.4 percent, about 1 Hz, which fits inside the 2 Hz
    // tolerance.
    EXPECT_NEAR (qv::test::dominantFrequency (played.data() + from, (int) played.size() - from, 44100.0), 261.63, 2.0);
}
} // namespace
