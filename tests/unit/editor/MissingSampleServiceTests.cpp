// The drawer's missing-file service: each of its three buttons with no sample, with a sample
// loaded and with the sample missing; the dialogs it asks for, their cancelling, the texts and
// colours of each outcome, and a dialog answer that comes after the sample came back.
#include "EditorTestSupport.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include "editor/MissingSampleService.h"

using namespace qv;
using namespace qv::test;

namespace
{
// The status line's two text colours. Tests compare them along with the text, since a failure
// shown in the normal colour would read as a success.
const juce::Colour normal (0xFF20E6FF);
const juce::Colour error (0xFFFF4500);

// An editor whose file dialogs stay open: the launcher only stores the request and the answer
// callback, and a test answers later through answer(). That leaves room to change the processor's
// state between the click and the answer.
struct MissingSample : ::testing::Test
{
    void SetUp() override
    {
        editor = openEditor (processor);
        editor->setFileChooserLauncher ([this] (const FileChooserRequest& request, FileChooserSlot::Answer answer) {
            requests.push_back (request);
            answers.push_back (std::move (answer));
        });
    }

    juce::File writeSample (const juce::String& relativePath)
    {
        const auto file = folder.file (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writeWav (file, makeSine (330.0, 48000.0, 4800), 48000.0));
        return file;
    }

    // The path lies in a folder that is not created, so the sample cannot be found there. The root
    // note 64 differs from the default 60 of a library entry, so a test can tell that it was
    // carried over.
    void makeMissing() { processor.markSampleMissing (gone.getFullPathName(), "Kick", 64); }
    void click (const juce::String& text) { buttonNamed (*editor, text).onClick(); }
    // Answers the dialog opened last. A click must have opened one before, since back() on an
    // empty vector is undefined.
    void answer (const juce::File& file) { answers.back() (file); }

    juce::String status() { return editor->getMirrorControls().status.getText(); }
    juce::Colour statusColour() { return editor->getMirrorControls().status.findColour (juce::Label::textColourId); }
    SampleState state() { return processor.takeSnapshot().sampleState; }

    // The order of the members counts: the folder supplies the paths below it, the variable is set
    // before the processor is constructed, and the editor, declared after the processor it shows,
    // is destroyed before it.
    TempFolder folder;
    ScopedEnvironment libraryFile { "QUORVEL_LIBRARY_FILE", folder.file ("library.xml").getFullPathName() };
    juce::File gone = folder.file ("gone/Kick.wav");
    QuorvelProcessor processor;
    std::unique_ptr<QuorvelEditor> editor;
    std::vector<FileChooserRequest> requests;
    std::vector<FileChooserSlot::Answer> answers;
};
} // namespace

TEST_F (MissingSample, everyButtonStandsByWithoutAMissingSampleAndOpensNoDialog)
{
    const auto loose = writeSample ("loose/Snare.wav");
    // First with nothing loaded, then with a sample present. Both count as no missing sample, so
    // the same answer is expected.
    for (const bool loaded : { false, true })
    {
        if (loaded)
        {
            ASSERT_TRUE (processor.loadSampleFile (loose).wasOk());
        }

        for (const auto* button : { "LOCATE FILE", "LOCATE FOLDER", "SEARCH LIBRARY" })
        {
            // Set in the error colour, so the button has to replace the colour as well as the
            // text.
            editor->setStatus ("BEFORE", true);
            click (button);
            EXPECT_EQ (status(), "SERVICE ON STANDBY / NO MISSING SAMPLE") << button;
            EXPECT_EQ (statusColour(), normal) << button;
        }
    }
    EXPECT_TRUE (requests.empty());
    EXPECT_EQ (processor.takeSnapshot().samplePath, loose.getFullPathName());
}

TEST_F (MissingSample, locateFileAsksForAnAudioFileAndRecoversFromIt)
{
    makeMissing();
    click ("LOCATE FILE");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Locate missing sample");
    EXPECT_EQ (requests[0].patterns, processor.getAudioFormats().getWildcardForAllFormats());
    EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    const auto found = writeSample ("found/Kick.wav");
    answer (found);
    EXPECT_EQ (state(), SampleState::loaded);
    EXPECT_EQ (processor.takeSnapshot().samplePath, found.getFullPathName());
    // The note given to markSampleMissing, not one from the new file: recovering swaps the file
    // and keeps the sample's settings.
    EXPECT_EQ (processor.takeSnapshot().rootNote, 64);
    EXPECT_EQ (status(), "MISSING SAMPLE RECOVERED");
    EXPECT_EQ (statusColour(), normal);
}

TEST_F (MissingSample, aCancelledDialogChangesNothing)
{
    makeMissing();
    for (const auto* button : { "LOCATE FILE", "LOCATE FOLDER" })
    {
        editor->setStatus ("BEFORE", false);
        click (button);
        // The default juce::File stands for a cancelled dialog. The text set before the click must
        // survive, so not even a standby message may appear.
        answer (juce::File());
        EXPECT_EQ (status(), "BEFORE") << button;
        EXPECT_EQ (state(), SampleState::missing) << button;
    }
}

TEST_F (MissingSample, aFileThatDoesNotLoadShowsTheLoadFailureAndTheSampleStaysMissing)
{
    makeMissing();
    // Has the very name of the missing sample, so it can only be turned down for its contents.
    const auto broken = folder.file ("broken/Kick.wav");
    broken.getParentDirectory().createDirectory();
    ASSERT_TRUE (broken.replaceWithText ("not audio"));

    click ("LOCATE FILE");
    answer (broken);
    EXPECT_EQ (state(), SampleState::missing);
    EXPECT_FALSE (status().isEmpty());
    EXPECT_NE (status(), "MISSING SAMPLE");
    EXPECT_EQ (statusColour(), error);
}

TEST_F (MissingSample, locateFolderSearchesBelowTheChosenFolder)
{
    makeMissing();
    const auto elsewhere = folder.file ("elsewhere");
    elsewhere.createDirectory();

    click ("LOCATE FOLDER");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Locate folder containing sample");
    EXPECT_TRUE (requests[0].patterns.isEmpty());
    EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);

    answer (elsewhere);
    // The message names the file searched for and the chosen folder's own name, not its full path.
    EXPECT_EQ (status(), "'Kick.wav' not found under elsewhere");
    EXPECT_EQ (statusColour(), error);
    EXPECT_EQ (state(), SampleState::missing);

    // Two folders down and in capitals: the search goes into subfolders and ignores case when it
    // compares names.
    const auto found = writeSample ("moved/deep/KICK.WAV");
    // The failed search left the sample missing, so the button opens a new dialog, and answer()
    // replies to that one.
    click ("LOCATE FOLDER");
    answer (folder.file ("moved"));
    EXPECT_EQ (status(), "MISSING SAMPLE RECOVERED");
    EXPECT_EQ (statusColour(), normal);
    EXPECT_EQ (processor.takeSnapshot().samplePath, found.getFullPathName());
}

TEST_F (MissingSample, searchLibraryFindsTheFileByNameOrSaysThereIsNoMatch)
{
    makeMissing();
    click ("SEARCH LIBRARY");
    EXPECT_EQ (status(), "NO LIBRARY MATCH");
    EXPECT_EQ (statusColour(), error);
    EXPECT_EQ (state(), SampleState::missing);

    const auto found = writeSample ("library/Kick.wav");
    // Filled through the store directly, with the processor's own formats as the pattern. The
    // service then finds Kick.wav by its name, although its folder is not the one the sample was
    // lost from.
    ASSERT_TRUE (processor.getLibraryStore()
                     .importFolder (found.getParentDirectory(), processor.getAudioFormats().getWildcardForAllFormats())
                     .wasOk());
    click ("SEARCH LIBRARY");
    EXPECT_EQ (status(), "MISSING SAMPLE RECOVERED");
    EXPECT_EQ (statusColour(), normal);
    EXPECT_EQ (processor.takeSnapshot().samplePath, found.getFullPathName());
    EXPECT_TRUE (requests.empty());

    // The recovery ended the missing state, so the same button now only reports standby.
    click ("SEARCH LIBRARY");
    EXPECT_EQ (status(), "SERVICE ON STANDBY / NO MISSING SAMPLE");
}

TEST_F (MissingSample, anAnswerAfterTheSampleCameBackLeavesTheGoodSample)
{
    const auto good = writeSample ("good/Other.wav");
    const auto chosen = writeSample ("chosen/Kick.wav");

    for (const auto* button : { "LOCATE FILE", "LOCATE FOLDER" })
    {
        // Also turns the good sample loaded in the first round back into a missing one, so that
        // the second button opens a dialog again.
        makeMissing();
        click (button);
        // The sample comes back while the dialog is still open.
        ASSERT_TRUE (processor.loadSampleFile (good).wasOk());

        // Both answers would lead to a Kick.wav that can be loaded. The good sample stays only
        // because the state is looked at again when the answer arrives, not just at the click.
        answer (juce::String (button) == "LOCATE FILE" ? chosen : chosen.getParentDirectory());
        EXPECT_EQ (processor.takeSnapshot().samplePath, good.getFullPathName()) << button;
        EXPECT_EQ (status(), "SERVICE ON STANDBY / NO MISSING SAMPLE") << button;
    }
}
