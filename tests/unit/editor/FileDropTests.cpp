// Files dropped on the editor, against real temporary files: which paths count as audio files,
// which one of several loads, and what a drop of something that is no audio file shows.
#include "WaveformTestSupport.h"

#include "editor/FileDrop.h"

using namespace qv;
using namespace qv::test;

namespace
{
struct DroppedFiles : ::testing::Test
{
    DroppedFiles() { formats.registerBasicFormats(); }

    juce::File audio (const juce::String& relativePath)
    {
        const auto file = folder.file (relativePath);
        // The relative path may name subfolders, as "pack.v2/kick" does, so the parent has to
        // exist before the file is written.
        file.getParentDirectory().createDirectory();
        // The same tenth of a second of tone (4800 samples at 48000 Hz) is written whatever the
        // name's extension, so the cases differ by name and not by content.
        EXPECT_TRUE (writeWav (file, makeSine (440.0, 48000.0, 4800), 48000.0));
        return file;
    }

    juce::File text (const juce::String& relativePath)
    {
        const auto file = folder.file (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("not audio"));
        return file;
    }

    juce::File directory (const juce::String& relativePath)
    {
        const auto dir = folder.file (relativePath);
        // The name may look like an audio file, as "loops.wav" does, which separates a check of
        // the name from a check of what is on disk.
        EXPECT_TRUE (dir.createDirectory().wasOk());
        return dir;
    }

    juce::AudioFormatManager formats;
    TempFolder folder;
};
} // namespace

TEST_F (DroppedFiles, whatCountsAsAnAudioFile)
{
    // The helpers run while the table is being built, so all the entries exist before the first
    // check. "gone.wav" is only a path and is never created.
    const struct
    {
        juce::File file;
        bool isAudio;
    } cases[] = {
        { audio ("kick.wav"), true },
        { audio ("KICK.WAV"), true },
        { audio ("Snare.Aiff"), true },
        { audio ("pack.v2/kick"), true }, // no extension of its own: the loader decides
        { audio ("odd\\names/take.wav"), true },
        { text ("notes.txt"), false },
        { text ("notes.wa"), false },
        { directory ("loops.wav"), false }, // a folder never passes
        { directory ("plain folder"), false },
        { folder.file ("gone.wav"), false },
        { juce::File(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isAudioFile (formats, c.file), c.isAudio) << c.file.getFullPathName();
}

TEST_F (DroppedFiles, theFirstAudioFileOfSeveralIsChosen)
{
    const auto kick = audio ("kick.wav");
    const auto snare = audio ("snare.wav");
    const auto notes = text ("notes.txt");
    const auto loops = directory ("loops.wav");
    const auto bare = audio ("pack.v2/kick");

    // The order of the paths matters: with kick and snare both valid, the earlier one wins, while
    // a text file or folder ahead of a valid file is skipped.
    const struct
    {
        juce::StringArray dropped;
        juce::File chosen;
    } cases[] = {
        { { notes.getFullPathName(), kick.getFullPathName() }, kick },
        { { kick.getFullPathName(), snare.getFullPathName() }, kick },
        { { loops.getFullPathName(), snare.getFullPathName() }, snare },
        { { notes.getFullPathName(), bare.getFullPathName() }, bare },
        // Nothing passes: the first path goes to the loader, which says why it cannot be read.
        { { notes.getFullPathName(), loops.getFullPathName() }, notes },
        { { loops.getFullPathName() }, loops },
    };
    for (const auto& c : cases)
    {
        const auto chosen = chooseDroppedFile (formats, c.dropped);
        ASSERT_TRUE (chosen.has_value()) << c.dropped.joinIntoString (", ");
        EXPECT_EQ (*chosen, c.chosen) << c.dropped.joinIntoString (", ");
    }
    // Only an empty list yields no value. A list without audio still yields its first path, so
    // callers must not read a value as proof of an audio file.
    EXPECT_FALSE (chooseDroppedFile (formats, {}).has_value());
}

namespace
{
// Opening the editor is a separate step so that a test can create files or load a sample first.
// The status helpers dereference the editor, so open() has to come before them.
struct DropOnTheEditor : DroppedFiles
{
    void open() { editor = openEditor (processor); }
    juce::String status() { return editor->getMirrorControls().status.getText(); }
    juce::Colour statusColour() { return editor->getMirrorControls().status.findColour (juce::Label::textColourId); }

    QuorvelProcessor processor;
    // Declared after the processor, so it is destroyed first and the editor never outlives the
    // processor it was made from.
    std::unique_ptr<QuorvelEditor> editor;
};
} // namespace

TEST_F (DropOnTheEditor, everyFileDragIsAcceptedAndTintsTheWindow)
{
    open();
    // The path does not exist and has a text extension, yet the drag is accepted: judging the
    // files is left to the drop.
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ "/anything/at/all.txt" }));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({}));

    // One pixel near the corner stands in for the window's tint; it must change on entering and
    // return to exactly this colour on leaving.
    const auto before = snapshot (*editor).getPixelAt (10, 10);
    editor->fileDragEnter ({ "/x/kick.wav" }, 5, 5);
    EXPECT_EQ (status(), "TOKEN ACCEPTED / RELEASE TO LOAD");
    EXPECT_NE (snapshot (*editor).getPixelAt (10, 10), before);

    editor->fileDragExit ({ "/x/kick.wav" });
    EXPECT_EQ (status(), "INSERT SAMPLE");
    EXPECT_EQ (snapshot (*editor).getPixelAt (10, 10), before);
}

TEST_F (DropOnTheEditor, theDropLoadsTheFirstAudioFile)
{
    const auto notes = text ("notes.txt");
    const auto kick = audio ("KICK.WAV");
    open();

    editor->fileDragEnter ({ notes.getFullPathName(), kick.getFullPathName() }, 5, 5);
    editor->filesDropped ({ notes.getFullPathName(), kick.getFullPathName() }, 5, 5);
    // The message loop is not run between the drop and these checks, so the load has to be
    // complete when filesDropped returns. The sample name is the file name without its extension.
    EXPECT_EQ (processor.takeSnapshot().sampleName, "KICK");
    EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::loaded);
    EXPECT_EQ (status(), "CLUNK / CRT POWERING ON");
    EXPECT_TRUE (editor->isPoweringOn());
}

TEST_F (DropOnTheEditor, aFileThatIsNoAudioSaysWhyAndThePreviousSampleKeepsPlaying)
{
    ASSERT_TRUE (processor.loadSampleFile (audio ("kick.wav")).wasOk());
    // Kept to compare after each failed drop: an equal result shows that the playback sample was
    // not replaced.
    const auto playing = processor.getPlaybackSample();
    open();
    const auto notes = text ("notes.txt");

    editor->fileDragEnter ({ notes.getFullPathName() }, 5, 5);
    editor->filesDropped ({ notes.getFullPathName() }, 5, 5);
    EXPECT_EQ (status(), "LOAD FAILED / Unsupported or unreadable audio file: notes.txt");
    EXPECT_EQ (statusColour(), juce::Colour (0xFFFF4500));
    EXPECT_EQ (processor.takeSnapshot().sampleName, "kick");
    EXPECT_EQ (processor.getPlaybackSample(), playing);

    const auto loops = directory ("loops.wav");
    // With no audio file in the list the folder itself goes to the loader, which reports it as not
    // found although the directory exists.
    editor->filesDropped ({ loops.getFullPathName() }, 5, 5);
    EXPECT_EQ (status(), "LOAD FAILED / File not found: " + loops.getFullPathName());
    EXPECT_EQ (processor.getPlaybackSample(), playing);
}
