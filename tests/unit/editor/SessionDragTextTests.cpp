// Text dragged out of another program's session: the event positions read from XML, the trim
// chosen from them as frames or seconds, the path search (file URLs, escapes, the extension
// order), the library lookup of a bare name, and the editor's resolve with its texts, including a
// failed load that must leave the previous sample untrimmed.
#include "EditorTestSupport.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include "editor/SessionDragText.h"

using namespace qv;
using namespace qv::test;

namespace
{
// Creates the parent folder first, so nested names such as "samples/Kick.wav" work in an empty
// folder. The defaults give 96000 frames at 48000 Hz, a sample of exactly two seconds, which the
// trim tests rely on. The check is an EXPECT because gtest's ASSERT macros can't be used in a
// function that returns a value, so a failed write is reported but the test runs on.
juce::File writeSample (const juce::File& file, int frames = 96000, double rate = 48000.0)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (writeWav (file, makeSine (220.0, rate, frames), rate));
    return file;
}
} // namespace

// --- Positions and trims -----------------------------------------------------------------------

TEST (SessionDragText, positionsComeFromAttributesAndValueElementsInDocumentOrder)
{
    struct Case
    {
        const char* text;
        std::vector<double> starts, ends;
    };
    // Names match whatever their case and also as part of a longer name: "sourceOffset" counts as
    // a start, "fadeEnd" as an end. The negative -3 is kept here, since rejecting unusable
    // positions is left to the choice of the trim.
    const Case cases[] = {
        { R"(<clip start="44100" end="88200"/>)", { 44100.0 }, { 88200.0 } },
        { R"(<event><start>1200</start><stop> 5000 </stop></event>)", { 1200.0 }, { 5000.0 } },
        { R"(<Region Begin="1.5" END="2.0"><Sub sourceOffset="-3" fadeEnd="9"/></Region>)", { 1.5, -3.0 }, { 2.0, 9.0 } },
        // A name with both kinds of word is a start; values that are not plain numbers count nothing.
        { R"(<a offsetEnd="7" start="1e3" end="12:00" begin=""/>)", { 7.0 }, {} },
        { "/tmp/not xml.wav", {}, {} },
        { "<broken", {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto positions = session::readEventPositions (c.text);
        // Vector equality covers order as well as content, so a parent's 1.5 must come before its
        // child's -3.
        EXPECT_EQ (positions.starts, c.starts) << c.text;
        EXPECT_EQ (positions.ends, c.ends) << c.text;
    }
}

TEST (SessionDragText, theTrimIsReadAsFramesFirstThenAsSeconds)
{
    struct Case
    {
        const char* name;
        session::EventPositions positions;
        double frames, rate;
        // Start and end in frames, where -1 means that side stays at the sample's own edge. An
        // empty optional means no trim at all, which is different from a pair of -1.
        std::optional<std::pair<double, double>> trim;
    };
    // From 95950 to the end at 96000 is only 50 frames, too short to be accepted. The ninth start,
    // 10, would fit that end easily, so an empty result shows that the search stops after eight
    // starts. The rate of 0 in that case keeps a reading as seconds from supplying a trim.
    std::vector<double> eightThatDoNotFit (8, 95950.0);
    auto nineStarts = eightThatDoNotFit;
    nineStarts.push_back (10.0);

    // In the seconds case, 1.5 to 2.0 is half a frame when read as frames, so it is read again as
    // seconds: 1.5 * 48000 = 72000, and 2.0 * 48000 = 96000 is the sample's end, given as -1. In
    // the 1 % case the limit is 96000 * 1.01 = 96960, so 96900 still passes and becomes -1 too.
    const Case cases[] = {
        { "frames", { { 44100.0 }, { 88200.0 } }, 96000.0, 48000.0, std::pair (44100.0, 88200.0) },
        { "seconds, end at the last frame", { { 1.5 }, { 2.0 } }, 96000.0, 48000.0, std::pair (72000.0, -1.0) },
        { "a start of 0", { { 0.0 }, { 50000.0 } }, 96000.0, 48000.0, std::pair (-1.0, 50000.0) },
        { "the first pair that fits", { { 90000.0, 100.0 }, { 150.0, 5000.0 } }, 96000.0, 48000.0, std::pair (100.0, 5000.0) },
        { "within 1 % past the end", { { 1000.0 }, { 96900.0 } }, 96000.0, 48000.0, std::pair (1000.0, -1.0) },
        { "no pair fits", { { 5.0 }, { 4.0 } }, 96000.0, 48000.0, std::nullopt },
        { "no ends", { { 5.0 }, {} }, 96000.0, 48000.0, std::nullopt },
        { "a ninth start is never used", { nineStarts, { 96000.0 } }, 96000.0, 0.0, std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto trim = session::chooseTrimRange (c.positions, c.frames, c.rate);
        // Has to be an ASSERT: the checks below read c.trim whenever trim holds a value, so both
        // must agree first.
        ASSERT_EQ (trim.has_value(), c.trim.has_value()) << c.name;
        if (trim)
        {
            EXPECT_EQ (trim->start, c.trim->first) << c.name;
            EXPECT_EQ (trim->end, c.trim->second) << c.name;
        }
    }
}

// --- Paths and names ---------------------------------------------------------------------------

TEST (SessionDragText, findsTheFirstExistingAudioPathInTheText)
{
    TempFolder folder;
    const auto blank = writeSample (folder.file ("My Kick.wav"), 480);
    const auto upper = writeSample (folder.file ("SNARE.WAV"), 480);
    const auto aiff = folder.file ("Pad.aiff");
    // Plain text is enough, because this search goes by the path and the file's existence and does
    // not decode the audio.
    ASSERT_TRUE (aiff.replaceWithText ("stands for audio here"));
    const auto root = folder.get().getFullPathName();

    struct Case
    {
        juce::String text;
        // Empty when nothing is found, as for a bare name without a folder, a path that is itself
        // a folder, and empty text.
        juce::String found;
    };
    // No file is called "My+Kick.wav", so that case passes only if the plus is read as a space. In
    // "volume:" the prefix touches the path and has to be dropped before the file can be found.
    const Case cases[] = {
        { blank.getFullPathName(), blank.getFullPathName() },
        { juce::URL (blank).toString (false), blank.getFullPathName() },
        { "  file://" + root + "/My%20Kick.wav  ", blank.getFullPathName() },
        { root + "/My+Kick.wav", blank.getFullPathName() },
        { "<clip file=\"" + upper.getFullPathName() + "\" start=\"10\"/>", upper.getFullPathName() },
        { "volume:" + upper.getFullPathName(), upper.getFullPathName() },
        // ".aif" matches the front of ".aiff" first; the ".aiff" pass finds the file.
        { "'" + aiff.getFullPathName() + "'", aiff.getFullPathName() },
        // Every ".wav" candidate comes before the first ".aiff" one.
        { aiff.getFullPathName() + "\n" + upper.getFullPathName(), upper.getFullPathName() },
        { root + "/gone.wav\n" + blank.getFullPathName(), blank.getFullPathName() },
        { "My Kick.wav", {} },
        { root, {} },
        { {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (session::extractAudioPathCandidates (c.text), c.found) << c.text;
}

TEST (SessionDragText, linesAndNames)
{
    TempFolder folder;
    // Real WAV data under a name without an extension, so a search by extension has nothing to
    // match here.
    const auto bare = writeSample (folder.file ("take one"), 480);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto line = session::findPathLine ("nothing here\n  \"" + bare.getFullPathName() + "\"  \r\nmore", formats);
    ASSERT_TRUE (line.has_value());
    EXPECT_EQ (*line, bare);
    EXPECT_FALSE (session::findPathLine (folder.get().getFullPathName(), formats).has_value());
    // HOME is not redirected in this test, so the random part keeps the name from matching
    // something in the real home folder.
    EXPECT_FALSE (session::findPathLine ("~/surely-not-here-" + juce::Uuid().toString(), formats).has_value());

    EXPECT_EQ (session::firstLine ("\n   \r\n  'Kick 01'  \nsecond"), "Kick 01");
    EXPECT_EQ (session::firstLine (" \n\t\n"), "");

    // The name is cut to its first 28 characters, ending with the "f" of "for", and put in upper
    // case. The shorter "kick" is kept whole.
    EXPECT_EQ (session::cannotResolve ("a name of forty characters for the test!"),
               "CAN'T RESOLVE 'A NAME OF FORTY CHARACTERS F' / IMPORT AUDIO FOLDER + RESCAN, OR BOUNCE SELECTION FIRST");
    EXPECT_EQ (session::cannotResolve ("kick"),
               "CAN'T RESOLVE 'KICK' / IMPORT AUDIO FOLDER + RESCAN, OR BOUNCE SELECTION FIRST");
}

TEST (SessionDragText, aLineStartingWithATildeNamesAFileInTheHomeFolder)
{
    TempFolder folder;
    // Points the home folder into the temporary one, so the tilde never reaches the real home. The
    // folder itself appears when the sample below is written.
    const ScopedEnvironment home ("HOME", folder.file ("home").getFullPathName());
    const auto kick = writeSample (folder.file ("home/Drums/Kick 07.wav"), 480);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The same path plain, padded and quoted, and on a second line: quotes and spaces must be gone
    // before the tilde is expanded.
    for (const auto* text : { "~/Drums/Kick 07.wav", "  '~/Drums/Kick 07.wav'  ", "first line\n\"~/Drums/Kick 07.wav\"" })
    {
        const auto found = session::findPathLine (text, formats);
        ASSERT_TRUE (found.has_value()) << text;
        EXPECT_EQ (*found, kick) << text;
    }
    EXPECT_FALSE (session::findPathLine ("~/Drums/Snare 07.wav", formats).has_value());
}

TEST (SessionDragText, aBareNameIsLookedUpInTheLibrary)
{
    TempFolder folder;
    const auto kick = writeSample (folder.file ("samples/Kick.wav"), 480);
    const auto pad = writeSample (folder.file ("samples/Warm Pad.wav"), 480);
    FileBackedLibraryStore store (folder.file ("library.xml"));
    ASSERT_TRUE (store.importFolder (folder.file ("samples"), "*.wav").wasOk());

    // The lower-case "kick" must still find "Kick.wav". For "snare" the lookup is empty, and
    // value_or turns that into the default File it is compared with.
    const std::pair<const char*, juce::File> cases[] = {
        { "kick", kick },     // through the ".wav" lookup
        { "Kick.wav", kick }, // by its file name
        { "warm", pad },      // by the start of its name
        { "snare", juce::File() },
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ (session::findInLibrary (store, name).value_or (juce::File()), file) << name;

    // The store is not told of the deletion, so the lookup itself must notice that the file has
    // gone.
    ASSERT_TRUE (kick.deleteFile());
    EXPECT_FALSE (session::findInLibrary (store, "Kick.wav").has_value());
}

// --- The editor's resolve ----------------------------------------------------------------------

namespace
{
// Member order matters. The environment variable is set before the processor is built, so the
// processor never starts with the user's own library file. The editor comes last and is destroyed
// first, as JUCE needs an editor to go before its processor.
struct SessionDrag : ::testing::Test
{
    void SetUp() override { editor = openEditor (processor); }

    juce::String status() { return editor->getMirrorControls().status.getText(); }
    juce::Colour statusColour() { return editor->getMirrorControls().status.findColour (juce::Label::textColourId); }
    ProcessorSnapshot view() { return processor.takeSnapshot(); }

    TempFolder folder;
    ScopedEnvironment libraryFile { "QUORVEL_LIBRARY_FILE", folder.file ("library.xml").getFullPathName() };
    QuorvelProcessor processor;
    std::unique_ptr<QuorvelEditor> editor;
};
} // namespace

TEST_F (SessionDrag, anEventNamingAFileLoadsItTrimmedToTheEvent)
{
    const auto file = writeSample (folder.file ("Clip.wav"));
    // Both positions lie within the 96000 frames of the default sample, so they are taken as
    // frames unchanged.
    editor->resolveSessionDragText ("<event start=\"44100\" end=\"88200\" file=\"" + file.getFullPathName() + "\"/>");
    EXPECT_EQ (view().samplePath, file.getFullPathName());
    EXPECT_EQ (view().edits.trimStart, 44100.0);
    EXPECT_EQ (view().edits.trimEnd, 88200.0);

    // Loads the same file again, now with seconds, so the new trim must replace the one from the
    // first event.
    editor->resolveSessionDragText ("<event><path>" + file.getFullPathName()
                                    + "</path><start>1.5</start><end>2.0</end></event>");
    EXPECT_EQ (view().edits.trimStart, 72000.0);
    EXPECT_EQ (view().edits.trimEnd, -1.0);
}

TEST_F (SessionDrag, aFailedLoadLeavesThePreviousSampleUntrimmed)
{
    const auto good = writeSample (folder.file ("Good.wav"));
    const auto broken = folder.file ("Broken.wav");
    // The file exists, so the path search succeeds and the failure comes only from the load.
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    ASSERT_TRUE (processor.loadSampleFile (good).wasOk());

    editor->resolveSessionDragText ("<event start=\"44100\" end=\"88200\" file=\"" + broken.getFullPathName() + "\"/>");
    EXPECT_EQ (view().samplePath, good.getFullPathName());
    // The range 44100 to 88200 would fit Good.wav as well, so a trim applied despite the failed
    // load would show up here.
    EXPECT_EQ (view().edits.trimStart, -1.0);
    EXPECT_EQ (view().edits.trimEnd, -1.0);
    EXPECT_TRUE (status().startsWith ("LOAD FAILED / ")) << status();
    EXPECT_EQ (statusColour(), juce::Colour (0xFFFF4500));
}

TEST_F (SessionDrag, namesResolveThroughTheLibraryOrSayWhatToDo)
{
    const auto kick = writeSample (folder.file ("samples/Kick.wav"), 4800);
    ASSERT_TRUE (processor.getLibraryStore().importFolder (folder.file ("samples"), "*.wav").wasOk());

    editor->resolveSessionDragText ("\n  kick  \n");
    EXPECT_EQ (view().samplePath, kick.getFullPathName());

    editor->resolveSessionDragText ("\r\n \n");
    EXPECT_EQ (status(), "SESSION DRAG CARRIED NO USABLE DATA");
    EXPECT_EQ (statusColour(), juce::Colour (0xFFFF4500));

    // Neither a path nor a library name, so only the status changes and the kick loaded above
    // stays.
    editor->resolveSessionDragText ("a name of forty characters for the test!");
    EXPECT_EQ (status(),
               "CAN'T RESOLVE 'A NAME OF FORTY CHARACTERS F' / IMPORT AUDIO FOLDER + RESCAN, OR BOUNCE SELECTION FIRST");
    EXPECT_EQ (view().samplePath, kick.getFullPathName());
}

TEST_F (SessionDrag, theCallbacksLoadAndDoNothingOnceTheEditorIsGone)
{
    const auto file = writeSample (folder.file ("Clip.wav"), 4800);
    auto& callbacks = editor->getSessionDropCallbacks();
    EXPECT_EQ (callbacks.owner, editor.get());

    callbacks.onFile (file);
    EXPECT_EQ (view().samplePath, file.getFullPathName());

    // Copies, because the reference must not be used after the editor is destroyed.
    const auto onText = callbacks.onText;
    const auto onFile = callbacks.onFile;
    const auto other = writeSample (folder.file ("Other.wav"), 4800);
    // The processor outlives the editor, so its sample path can still show whether a late call
    // loaded anything. Other.wav is a valid file, so only the editor's absence can keep it from
    // loading.
    editor.reset();
    onText (other.getFullPathName());
    onFile (other);
    EXPECT_EQ (view().samplePath, file.getFullPathName());
}
