/*
 * Tests writeFactoryPresets on its own, giving it a target folder, a samples folder and a
 * parameter tree. WrittenPresets performs one complete run into a temporary folder, and the
 * read-only tests inspect its files through checkPresetFile or as raw text. The remaining tests
 * call the writer directly because they need a prepared folder or an altered tree. One test first
 * ties the processor's defaults to the hand-written table, on which the file checks rely.
 */
#include "FactoryExpectations.h"
#include "TestFiles.h"
#include "library/FactoryPresets.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace qv::test::factory;

// The files of one writer run; a new folder is made for each instance, so tests do not see each
// other's files.
struct WrittenPresets
{
    qv::test::TempFolder folder;
    // Both paths derive from the folder, which therefore has to be declared first.
    juce::File presets = folder.file ("Factory Presets");
    juce::File samples = folder.file ("Factory Samples");
    bool allWritten = false;

    WrittenPresets()
    {
        // The preset folder is created here, but the samples folder is not: presets store just the
        // path of a sample, so writing them must succeed without any audio on disk.
        presets.createDirectory();
        allWritten = qv::writeFactoryPresets (presets, samples, defaultParameters());
    }
};

TEST (FactoryPresets, theProcessorDefaultsAreTheTableDefaults)
{
    // The framework keeps values that went through a skewed range to float precision only.
    const auto tree = defaultParameters();
    ASSERT_EQ (tree.getNumChildren(), (int) parameterDefaults.size());
    for (const auto& [id, value] : parameterDefaults)
    {
        // Looked up by id, so this test does not depend on the order; checkPresetFile takes the
        // order from the tree itself.
        const auto child = tree.getChildWithProperty ("id", juce::String (id));
        ASSERT_TRUE (child.isValid()) << id;
        EXPECT_NEAR ((double) child["value"], value, 1.0e-5 * std::max (1.0, std::abs (value))) << id;
    }
}

TEST (FactoryPresets, writesTheEightFilesAndNothingElse)
{
    const WrittenPresets written;
    EXPECT_TRUE (written.allWritten);
    // Comparing the complete listing also catches temporary files left behind.
    EXPECT_EQ (entryNames (written.presets), expectedPresetFileNames());
}

TEST (FactoryPresets, eachFileHoldsTheDefaultsWithItsOverridesAndItsSample)
{
    const WrittenPresets written;
    for (const auto& preset : expectedPresets)
        checkPresetFile (written.presets.getChildFile (juce::String (preset.name) + ".quorvel"), preset,
                         written.samples, defaultParameters());
}

TEST (FactoryPresets, textFormIsTheFrameworkDefaultWithCrLfLineEnds)
{
    const WrittenPresets written;
    const auto text = written.presets.getChildFile ("808 Bass.quorvel").loadFileAsString();

    // The expected start includes the empty line after the XML declaration and fixes the order of
    // the two root attributes.
    EXPECT_TRUE (text.startsWith (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quorvel version=\"factory\" presetName=\"808 Bass\">\r\n"));
    EXPECT_TRUE (text.endsWith ("</Quorvel>\r\n"));
    // Once the CR LF pairs are removed, any CR or LF still found stood alone, which would mean
    // mixed line ends.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\r'), -1);
    // Overrides are the float value widened to double and written as the framework writes doubles.
    EXPECT_TRUE (text.contains ("<PARAM id=\"glideTime\" value=\"80.0\"/>"));
    // The root note is an integer, so it has no decimal part, unlike the parameter values written
    // as doubles.
    EXPECT_TRUE (text.contains ("rootNote=\"36\""));
    EXPECT_TRUE (text.contains ("loopOn=\"1\""));
}

TEST (FactoryPresets, aPresetTreeReadsBackThroughTheValueTreeParser)
{
    const WrittenPresets written;
    const auto xml = juce::parseXML (written.presets.getChildFile ("Dead Drop 808.quorvel"));
    ASSERT_NE (xml, nullptr);
    const auto tree = juce::ValueTree::fromXml (*xml);

    EXPECT_TRUE (tree.hasType ("Quorvel"));
    EXPECT_FALSE (tree.getChildWithName ("SampleMetadataStore").isValid());
    const auto current = tree.getChildWithName ("CurrentSample");
    // Values read from XML arrive as strings; the casts parse them, so "36" becomes 36 and "0"
    // becomes false.
    EXPECT_EQ ((int) current["rootNote"], 36);
    EXPECT_FALSE ((bool) current["loopOn"]);
    EXPECT_EQ (current["name"].toString(), "QV 808 C1");
    // Checked before the path is handed to juce::File, which expects an absolute path.
    EXPECT_TRUE (juce::File::isAbsolutePath (current["path"].toString()));
    EXPECT_EQ (juce::File (current["path"].toString()), written.samples.getChildFile ("QV 808 C1.wav"));
}

TEST (FactoryPresets, anOverrideForAnIdTheTreeLacksIsAppendedAsANewParam)
{
    auto partial = defaultParameters();
    // Works on this test's own copy of the defaults, so the removal stays local. It leaves 26
    // parameters.
    partial.removeChild (partial.getChildWithProperty ("id", "release"), nullptr);
    ASSERT_FALSE (partial.getChildWithProperty ("id", "release").isValid());

    const qv::test::TempFolder folder;
    ASSERT_TRUE (qv::writeFactoryPresets (folder.get(), folder.file ("Factory Samples"), partial));

    // 808 Bass is the file to look at because it overrides release, the id just removed.
    const auto xml = juce::parseXML (folder.file ("808 Bass.quorvel"));
    ASSERT_NE (xml, nullptr);
    const auto* params = xml->getChildByName ("PARAMS");
    // 26 copied parameters plus the appended one make 27, so the new entry sits at index 26
    // instead of its usual place. That shift is why checkPresetFile, which goes by position, is
    // not used here.
    ASSERT_EQ (params->getNumChildElements(), 27);
    const auto* last = params->getChildElement (26);
    EXPECT_EQ (last->getStringAttribute ("id"), "release");
    EXPECT_DOUBLE_EQ (last->getDoubleAttribute ("value"), 350.0);
}

TEST (FactoryPresets, olderFilesAreReplacedAndOtherFilesKept)
{
    const qv::test::TempFolder folder;
    // Seeds one file with a factory name and one with a foreign name; the writer must tell them
    // apart by name.
    ASSERT_TRUE (folder.file ("Chip Pluck.quorvel").replaceWithText ("<old/>"));
    ASSERT_TRUE (folder.file ("My Own.quorvel").replaceWithText ("<mine/>"));

    ASSERT_TRUE (qv::writeFactoryPresets (folder.get(), folder.file ("Factory Samples"), defaultParameters()));

    // A full check, as leftovers of the old text would make the XML unreadable or its contents
    // wrong.
    checkPresetFile (folder.file ("Chip Pluck.quorvel"), expectedPresets[4], folder.file ("Factory Samples"),
                     defaultParameters());
    EXPECT_EQ (folder.file ("My Own.quorvel").loadFileAsString(), "<mine/>");
}

TEST (FactoryPresets, aFileThatCannotBeWrittenIsReportedAndTheOthersAreStillWritten)
{
    const qv::test::TempFolder folder;
    const auto blocker = folder.file ("Arcade Organ.quorvel");
    // Creating a file below this path turns the preset's own name into a non-empty folder, which
    // blocks the write.
    ASSERT_TRUE (blocker.getChildFile ("inside").create().wasOk());

    // One failure makes the overall result false, yet the loop below proves that it does not stop
    // the run, including for the rows after Arcade Organ.
    EXPECT_FALSE (qv::writeFactoryPresets (folder.get(), folder.file ("Factory Samples"), defaultParameters()));

    // The obstacle must survive: the writer may not clear a folder to make room for its file.
    EXPECT_TRUE (blocker.isDirectory());
    for (const auto& preset : expectedPresets)
        if (juce::String (preset.name) != "Arcade Organ")
            checkPresetFile (folder.file (juce::String (preset.name) + ".quorvel"), preset,
                             folder.file ("Factory Samples"), defaultParameters());
}
} // namespace
