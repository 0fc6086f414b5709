// A snapshot brought up to date: the sample's part (its name, path and decoded record) is copied
// again only when the sample may have been replaced; everything else follows on every update.
#include "processor/QuorvelProcessor.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace
{
// Also used as the sample count, so each test file lasts one second.
constexpr double rate = 48000.0;

// Writes a sine to the folder and loads it. The && stops at a failed write, so the processor is
// never asked to load a file that could not be written.
bool load (QuorvelProcessor& processor, const TempFolder& folder, const juce::String& name)
{
    const auto file = folder.file (name);
    return writeWav (file, makeSine (440.0, rate, (int) rate, 0.5f), rate) && processor.loadSampleFile (file).wasOk();
}
} // namespace

TEST (ProcessorSnapshotUpdate, copiesTheSamplesPartOnlyWhenItsGenerationMoved)
{
    // Declared before the processor and therefore destroyed after it.
    TempFolder folder;
    QuorvelProcessor processor;
    ASSERT_TRUE (load (processor, folder, "first.wav"));

    // Not const, because updateSnapshot changes this same object in place for the rest of the
    // test.
    auto view = processor.takeSnapshot();
    ASSERT_EQ (view.sampleName, "first");
    const auto first = view.sample;

    // A mark in the sample's part shows whether an update copied it again.
    view.sampleName = "marked";
    view.samplePath = "/marked";
    // Neither edit replaces the sample, so its generation stays put and the marks must survive the
    // update, while the fade and root note must come through.
    processor.setFadeIn (120.0f, 2);
    processor.setRootNoteOverride (50);
    processor.updateSnapshot (view);
    EXPECT_EQ (view.sampleName, "marked");
    EXPECT_EQ (view.samplePath, "/marked");
    EXPECT_EQ (view.sample, first);
    EXPECT_EQ (view.edits.fadeInMs, 120.0f) << "the rest follows on every update";
    EXPECT_EQ (view.edits.fadeInCurve, 2);
    EXPECT_EQ (view.rootNote, 50);
    EXPECT_EQ (view.rootInfo.source, RootNoteSource::manualOverride);

    // A second load moves the generation, so the next update has to overwrite both marks and
    // exchange the record.
    ASSERT_TRUE (load (processor, folder, "second.wav"));
    processor.updateSnapshot (view);
    EXPECT_EQ (view.sampleName, "second");
    EXPECT_EQ (view.samplePath, folder.file ("second.wav").getFullPathName());
    EXPECT_NE (view.sample, first);
    // The view must also take over the new generation, as that is what tells a later update
    // whether its sample part is current.
    EXPECT_EQ (view.sampleGeneration, processor.getSampleGeneration());

    // Marking the sample missing counts as a replacement too: the name now comes from this call,
    // and the record of second.wav must be gone from the view.
    processor.markSampleMissing ("/gone/kick.wav", "kick", 60);
    processor.updateSnapshot (view);
    EXPECT_EQ (view.sampleState, SampleState::missing);
    EXPECT_EQ (view.sampleName, "kick");
    EXPECT_EQ (view.sample, nullptr);
}

// takeSnapshot has no earlier view to build on, so it must fill in the sample's part and its
// generation by itself.
TEST (ProcessorSnapshotUpdate, aFreshSnapshotHoldsTheWholeSample)
{
    TempFolder folder;
    QuorvelProcessor processor;
    ASSERT_TRUE (load (processor, folder, "tone.wav"));

    const auto view = processor.takeSnapshot();
    EXPECT_EQ (view.sampleName, "tone");
    EXPECT_EQ (view.samplePath, folder.file ("tone.wav").getFullPathName());
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE (view.sample, nullptr);
    EXPECT_EQ (view.sample->buffer.getNumSamples(), (int) rate);
    EXPECT_EQ (view.sampleGeneration, processor.getSampleGeneration());
}
