// The library panel: the grouped rows as plain tables, then the panel over a library file of its
// own: the groups, favourites in both lists, the two-click removal and clear with their four-second
// window (on a clock the test sets), the files kept on disk, the status texts, loading by
// double-click, and a second instance seeing the first one's import.
#include "EditorTestSupport.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include "editor/panels/LibraryPanel.h"

using namespace qv;
using namespace qv::test;

namespace
{
// Builds a library entry without touching the disk. The path follows from the name alone, so two
// entries with the same name also share a path, as the same sample in two groups does.
LibraryEntry entry (const juce::String& name, bool favourite = false)
{
    LibraryEntry e;
    e.path = "/samples/" + name + ".wav";
    e.name = name;
    e.metadata.favorite = favourite;
    return e;
}

/** A row as "header:label" or "sample:name", to compare lists of rows as text. */
juce::StringArray describe (const juce::Array<LibraryRow>& rows)
{
    juce::StringArray texts;
    for (const auto& row : rows)
        texts.add (row.isHeader ? "header:" + row.label : "sample:" + row.entry.name);
    return texts;
}

// Feeds the row tests: one favourite, three categories, and a function that returns the samples of
// a category. "Drums" and "DRUMS" differ only in case and hold different samples, so a lookup that
// ignored case would show up in the expected rows.
LibraryGroups::Source source()
{
    return { { entry ("Kick", true) },
             { "Drums", "DRUMS", "Keys" },
             [] (const juce::String& category) -> std::vector<LibraryEntry> {
                 if (category == "Drums")
                     return { entry ("Kick", true), entry ("Snare") };
                 if (category == "Keys")
                     return { entry ("Organ") };
                 // Reached for "DRUMS", the one category in the list that neither comparison above
                 // matches.
                 return { entry ("Tom") };
             } };
}
} // namespace

// --- The rows as tables ------------------------------------------------------------------------

TEST (LibraryGroups, anEmptyLibraryShowsOnlyTheOpenFavouritesHeader)
{
    LibraryGroups groups;
    const auto rows = groups.buildRows ({});
    EXPECT_EQ (describe (rows), juce::StringArray ("header:FAVORITES"));
    EXPECT_EQ (groups.headerText ("FAVORITES"), "v  FAVORITES");
}

TEST (LibraryGroups, favouritesComeFirstThenEachCategoryAndCollapsingKeepsTheHeaders)
{
    // The labels to toggle on a fresh LibraryGroups, where all groups start open, and the rows
    // expected afterwards.
    struct Case
    {
        juce::StringArray collapsed;
        juce::StringArray rows;
    };
    const Case cases[] = {
        { {},
          { "header:FAVORITES", "sample:Kick", "header:Drums", "sample:Kick", "sample:Snare", "header:DRUMS",
            "sample:Tom", "header:Keys", "sample:Organ" } },
        { { "FAVORITES" },
          { "header:FAVORITES", "header:Drums", "sample:Kick", "sample:Snare", "header:DRUMS", "sample:Tom",
            "header:Keys", "sample:Organ" } },
        // Labels compare exactly: collapsing Drums leaves DRUMS open.
        { { "Drums" },
          { "header:FAVORITES", "sample:Kick", "header:Drums", "header:DRUMS", "sample:Tom", "header:Keys", "sample:Organ" } },
        { { "Drums", "Keys", "FAVORITES" },
          { "header:FAVORITES", "header:Drums", "header:DRUMS", "sample:Tom", "header:Keys" } },
    };

    for (const auto& c : cases)
    {
        // A new object for each case: toggle flips a state that would otherwise carry over into
        // the next case.
        LibraryGroups groups;
        for (const auto& label : c.collapsed)
            groups.toggle (label);
        EXPECT_EQ (describe (groups.buildRows (source())), c.rows) << c.collapsed.joinIntoString (",");
    }
}

TEST (LibraryGroups, theSameFavouriteIsListedTwiceWithOnePath)
{
    // In the list built from source(), row 0 is the FAVORITES header, row 1 Kick, row 2 the Drums
    // header and row 3 Kick again, hence the indices 1 and 3.
    const auto rows = LibraryGroups().buildRows (source());
    EXPECT_EQ (rows[1].entry.path, rows[3].entry.path);
    EXPECT_TRUE (rows[1].entry.metadata.favorite);
}

TEST (LibraryGroups, headerAndSampleTexts)
{
    LibraryGroups groups;
    groups.toggle ("Drums");
    // The text shows the label in capitals although the state is kept under the exact label:
    // "Drums" was toggled, and "DRUMS" is what is drawn. The mark is ">" for a closed group and
    // "v" for an open one.
    EXPECT_EQ (groups.headerText ("Drums"), ">  DRUMS");
    EXPECT_EQ (groups.headerText ("Keys"), "v  KEYS");
    groups.toggle ("Drums");
    EXPECT_EQ (groups.headerText ("Drums"), "v  DRUMS");

    // The star with four blanks and the five blanks are both five characters long, so the name
    // starts at the same character with or without the mark.
    EXPECT_EQ (LibraryGroups::sampleText (entry ("Kick 01", true)), "*    Kick 01");
    EXPECT_EQ (LibraryGroups::sampleText (entry ("Kick 01")), "     Kick 01");
}

TEST (LibraryGroups, aRowOutsideTheListIsADefaultRow)
{
    const auto rows = LibraryGroups().buildRows ({});
    // juce::Array returns a default-constructed element for an index out of range. The list has
    // one row, so index 5 gives a row that is no header, has no label and holds an entry with the
    // default root note 60.
    const auto outside = rows[5];
    EXPECT_FALSE (outside.isHeader);
    EXPECT_TRUE (outside.label.isEmpty());
    EXPECT_EQ (outside.entry.metadata.rootNote, 60);
    EXPECT_FALSE (outside.entry.metadata.favorite);
}

// --- The panel ---------------------------------------------------------------------------------

namespace
{
// Makes the event that the list's click handlers receive, with the component as both target and
// origin. The click count is 1 even when used for a double-click, because the tests call the
// double-click handler directly.
juce::MouseEvent clickOn (juce::Component& component, juce::ModifierKeys::Flags button)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (20.0f, 10.0f);
    return juce::MouseEvent (source, at, juce::ModifierKeys (button), juce::MouseInputSource::defaultPressure, 0.0f,
                             0.0f, 0.0f, 0.0f, &component, &component, now, at, now, 1, false);
}

/** One library of the test's own, shared by every processor the test makes. */
struct SharedLibrary
{
    SharedLibrary() { folder.file ("samples").createDirectory(); }

    // Writes a tenth of a second of a 220 Hz sine (4800 samples at 48000 per second) below the
    // samples folder. The subfolder in the path matters: an import turns it into the category, so
    // "Drums/Snare.wav" is listed under Drums.
    juce::File writeSample (const juce::String& relativePath)
    {
        const auto file = folder.file ("samples/" + relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writeWav (file, makeSine (220.0, 48000.0, 4800), 48000.0));
        return file;
    }

    juce::File samples() const { return folder.file ("samples"); }

    // Must stay the first member: the two variables below are built from paths inside it, and
    // members are initialised in the order of their declaration.
    TempFolder folder;
    ScopedEnvironment libraryFile { "QUORVEL_LIBRARY_FILE", folder.file ("library.xml").getFullPathName() };
    ScopedEnvironment collectDir { "QUORVEL_COLLECT_DIR", folder.file ("collect").getFullPathName() };
};

/** A processor with its panel, answering the folder dialog with a folder the test picks. */
struct PanelInstance
{
    // The callbacks capture this, so an instance must stay where it was constructed and not be
    // copied or moved.
    PanelInstance()
    {
        panel.setBounds (0, 0, 311, 468);
        panel.onStatus = [this] (const juce::String& text) { statuses.add (text); };
        panel.onLoad = [this] (const juce::File& file) { loads.push_back (file); };
        // Reads now at each call, so a test moves the panel's time just by adding to the member.
        panel.setClock ([this] { return now; });
        panel.setFileChooserLauncher ([this] (const FileChooserRequest& request, FileChooserSlot::Answer answer) {
            requests.push_back (request);
            // Answers before the launcher returns, so a click that opens the dialog has also
            // handled its answer by the time the click is over.
            answer (dialogAnswer);
        });
    }

    // Runs the button's handler directly and finds the button by the text it shows. An armed clear
    // button is therefore clicked as "SURE?", not as "CLEAR".
    void click (const juce::String& text) { buttonNamed (panel, text).onClick(); }
    // The row number goes to the panel unchecked, and row numbers shift whenever a group is
    // collapsed or a sample removed, so callers look rows up again after such a change.
    void rightClick (int row)
    {
        panel.listBoxItemClicked (row, clickOn (panel.getListBox(), juce::ModifierKeys::rightButtonModifier));
    }
    void leftClick (int row)
    {
        panel.listBoxItemClicked (row, clickOn (panel.getListBox(), juce::ModifierKeys::leftButtonModifier));
    }
    void doubleClick (int row)
    {
        panel.listBoxItemDoubleClicked (row, clickOn (panel.getListBox(), juce::ModifierKeys::leftButtonModifier));
    }

    void import (const juce::File& folder)
    {
        // Has to be set before the click, since the launcher passes it on during the click.
        dialogAnswer = folder;
        click ("IMPORT FOLDER");
    }

    juce::StringArray rows() const { return describe (panel.getRows()); }
    // Returns the first match, or -1 if there is none. A favourite stands in two groups, and its
    // row under FAVORITES is the one found.
    int rowOf (const juce::String& description) const { return rows().indexOf (description); }
    // With no status yet the index is -1, for which juce::StringArray returns an empty string.
    juce::String lastStatus() const { return statuses[statuses.size() - 1]; }

    // Declared before the panel, which is constructed from it and must be destroyed before it.
    QuorvelProcessor processor;
    LibraryPanel panel { processor };
    juce::StringArray statuses;
    std::vector<juce::File> loads;
    std::vector<FileChooserRequest> requests;
    juce::File dialogAnswer;
    // Milliseconds, as the panel's clock expects. The value stands still until a test adds to it,
    // so the confirmation window cannot run out on a slow machine.
    juce::int64 now = 1'700'000'000'000;
};

// Three samples in two categories on disk, with a panel that has not imported them yet. Once
// importAll has run, the rows are 0 FAVORITES, 1 Drums, 2 Kick 01, 3 Snare, 4 Keys, 5 Organ: the
// six rows that many tests count from.
struct LibraryPanelTest : ::testing::Test
{
    void SetUp() override
    {
        kick = library.writeSample ("Drums/Kick 01.wav");
        snare = library.writeSample ("Drums/Snare.wav");
        organ = library.writeSample ("Keys/Organ.wav");
    }

    void importAll() { one.import (library.samples()); }

    // The library comes before the panel instance so that its environment variables are in place
    // when the processor is constructed.
    SharedLibrary library;
    juce::File kick, snare, organ;
    PanelInstance one;
};
} // namespace

TEST_F (LibraryPanelTest, anEmptyLibraryShowsTheFavouritesHeaderAndACountOfNone)
{
    EXPECT_EQ (one.rows(), juce::StringArray ("header:FAVORITES"));
    EXPECT_EQ (one.panel.getCountText(), "0 WAVE(S) LOADED");
    EXPECT_EQ (one.panel.getNumRows(), 1);
}

TEST_F (LibraryPanelTest, importAsksForAFolderAndListsOneGroupPerCategory)
{
    importAll();

    ASSERT_EQ (one.requests.size(), 1u);
    EXPECT_EQ (one.requests[0].title, "Import sample folder");
    EXPECT_TRUE (one.requests[0].patterns.isEmpty());
    EXPECT_EQ (one.requests[0].flags,
               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);

    EXPECT_EQ (one.lastStatus(), "LIBRARY IMPORTED");
    EXPECT_EQ (one.rows(), juce::StringArray ({ "header:FAVORITES", "header:Drums", "sample:Kick 01", "sample:Snare",
                                                "header:Keys", "sample:Organ" }));
    // Counts samples, not rows: six rows are listed, but three of them are headers.
    EXPECT_EQ (one.panel.getCountText(), "3 WAVE(S) LOADED");
}

TEST_F (LibraryPanelTest, aCancelledOrFileAnswerToTheImportDialogDoesNothing)
{
    // The default juce::File is what a cancelled dialog answers. The second answer exists, but is
    // a file where a folder is needed.
    for (const auto& answer : { juce::File(), kick })
    {
        one.import (answer);
        EXPECT_TRUE (one.statuses.isEmpty());
        EXPECT_EQ (one.rows(), juce::StringArray ("header:FAVORITES"));
    }
}

TEST_F (LibraryPanelTest, aFailedImportShowsTheStoresMessage)
{
    // A folder without any audio file makes the import fail. The wording belongs to the store, so
    // the checks only ask for some text other than the success text.
    const auto empty = library.folder.file ("empty");
    empty.createDirectory();
    one.import (empty);
    ASSERT_EQ (one.statuses.size(), 1);
    EXPECT_NE (one.lastStatus(), "LIBRARY IMPORTED");
    EXPECT_FALSE (one.lastStatus().isEmpty());
}

TEST_F (LibraryPanelTest, headersCollapseAndOpenOnAClick)
{
    importAll();
    one.leftClick (one.rowOf ("header:Drums"));
    EXPECT_EQ (one.rows(), juce::StringArray ({ "header:FAVORITES", "header:Drums", "header:Keys", "sample:Organ" }));
    one.leftClick (one.rowOf ("header:Drums"));
    EXPECT_EQ (one.rows().size(), 6);
    // The import's text is still the only one: collapsing and opening a group report no status.
    EXPECT_TRUE (one.statuses.joinIntoString ("|") == "LIBRARY IMPORTED");
}

TEST_F (LibraryPanelTest, favoriteFlipsTheLoadedSampleWhichThenShowsInBothLists)
{
    importAll();
    one.click ("FAVORITE"); // nothing loaded: nothing happens, nothing is shown
    EXPECT_EQ (one.rows().size(), 6);
    EXPECT_EQ (one.statuses.size(), 1);

    // The button acts on the sample loaded in the processor, not on a row of the list, so a sample
    // has to be loaded first.
    ASSERT_TRUE (one.processor.loadSampleFile (kick).wasOk());
    one.click ("FAVORITE");
    EXPECT_EQ (one.rows(), juce::StringArray ({ "header:FAVORITES", "sample:Kick 01", "header:Drums", "sample:Kick 01",
                                                "sample:Snare", "header:Keys", "sample:Organ" }));
    EXPECT_EQ (one.statuses.size(), 1);

    // Row 0 is the FAVORITES header. Collapsing it hides the favourite, and the Drums header moves
    // up from row 2 to row 1.
    one.leftClick (0);
    EXPECT_EQ (one.rows()[1], "header:Drums");
    // Opened again so that the last count means something: with the group open, the rows go from 7
    // to 6 when the favourite is taken back. Collapsed, there would be 6 rows either way.
    one.leftClick (0);

    one.click ("FAVORITE");
    EXPECT_EQ (one.rows().size(), 6);
}

TEST_F (LibraryPanelTest, twoRightClicksWithinTheWindowRemoveTheSampleButKeepTheFile)
{
    importAll();
    // Set in the store, behind the panel's back, so the rows have to be rebuilt by hand before
    // Kick 01 appears at row 1.
    one.processor.getLibraryStore().setFavourite (kick.getFullPathName(), true);
    one.panel.rebuildRows();

    // Armed under FAVORITES, confirmed under Drums: both rows hold the one path.
    one.rightClick (1);
    EXPECT_EQ (one.lastStatus(), "REMOVE KICK 01? RIGHT-CLICK AGAIN");
    // One millisecond short of the four seconds, so the removal is still armed.
    one.now += 3999;
    // rowOf finds the favourite's row 1; two further down, past the Drums header, is row 3, the
    // same sample in its category.
    one.rightClick (one.rowOf ("sample:Kick 01") + 2);
    ASSERT_EQ (one.rows()[one.rows().size() - 1], "sample:Organ");

    EXPECT_EQ (one.lastStatus(), "REMOVED FROM LIBRARY / FILE KEPT ON DISK");
    // Seven rows become five, because the one removal takes the sample out of both groups.
    EXPECT_EQ (one.rows(),
               juce::StringArray ({ "header:FAVORITES", "header:Drums", "sample:Snare", "header:Keys", "sample:Organ" }));
    EXPECT_TRUE (kick.existsAsFile());
    EXPECT_EQ (one.panel.getCountText(), "2 WAVE(S) LOADED");
}

TEST_F (LibraryPanelTest, aRightClickOnAnotherRowOrAfterTheWindowArmsAgainInsteadOfRemoving)
{
    importAll();
    const int kickRow = one.rowOf ("sample:Kick 01");
    const int snareRow = one.rowOf ("sample:Snare");

    one.rightClick (kickRow);
    // Arming Snare replaces the mark on Kick 01, as only one removal is armed at a time. The third
    // click therefore asks again, although Kick 01 was clicked before and no time has passed.
    one.rightClick (snareRow);
    one.rightClick (kickRow);
    EXPECT_EQ (one.lastStatus(), "REMOVE KICK 01? RIGHT-CLICK AGAIN");
    EXPECT_EQ (one.rows().size(), 6);

    // Just past the window, which still includes 4000 ms. No message loop runs in this test, so
    // the panel's timer cannot have cleared the mark: the click itself has to compare the times.
    one.now += 4001;
    one.rightClick (kickRow);
    EXPECT_EQ (one.lastStatus(), "REMOVE KICK 01? RIGHT-CLICK AGAIN");
    EXPECT_EQ (one.rows().size(), 6);
}

TEST_F (LibraryPanelTest, headersNeverArmAndALeftClickDisarms)
{
    importAll();
    const int kickRow = one.rowOf ("sample:Kick 01");

    one.rightClick (kickRow);
    one.rightClick (0); // a header: the removal stays armed
    one.rightClick (kickRow);
    // One row fewer: the third click counted as the confirmation, so the click on the header in
    // between neither disarmed the removal nor armed anything itself.
    EXPECT_EQ (one.rows().size(), 5);

    // Looked up only now, because removing Kick 01 moved Snare from row 3 to row 2.
    const int snareRow = one.rowOf ("sample:Snare");
    one.rightClick (snareRow);
    one.leftClick (snareRow); // disarms
    one.rightClick (snareRow);
    EXPECT_EQ (one.lastStatus(), "REMOVE SNARE? RIGHT-CLICK AGAIN");
    EXPECT_EQ (one.rows().size(), 5);
}

// A change the library file did not take is never announced as done: the panel shows why.
TEST_F (LibraryPanelTest, aChangeTheLibraryFileDidNotTakeShowsWhyInsteadOfDone)
{
    // A library file that can never be written: a plain file stands where its folder should be.
    const auto blocker = library.folder.file ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));
    const auto libraryFile = blocker.getChildFile ("library.xml");
    // Replaces the fixture's setting within this test and must come before the instance below,
    // whose processor is to work with the unwritable file.
    const ScopedEnvironment unwritable { "QUORVEL_LIBRARY_FILE", libraryFile.getFullPathName() };
    PanelInstance broken;
    const auto whyNot = "Could not write " + libraryFile.getFullPathName();

    broken.import (library.samples());
    EXPECT_EQ (broken.lastStatus(), whyNot);
    // An assertion that stops the test, since the removal below needs the Snare row. Row 3 follows
    // the FAVORITES header, the Drums header and Kick 01.
    ASSERT_EQ (broken.rowOf ("sample:Snare"), 3) << "the import is kept in memory";
    // Gives the FAVORITE button something to flip; with nothing loaded it would do nothing and
    // show no text.
    ASSERT_TRUE (broken.processor.loadSampleFile (kick).wasOk());

    // The order matters: clear comes last because it empties the list that the removal needs. The
    // Snare row is looked up at each click, as an earlier change can move it.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "favourite", [&] { broken.click ("FAVORITE"); } },
        { "remove",
          [&] {
              broken.rightClick (broken.rowOf ("sample:Snare"));
              broken.rightClick (broken.rowOf ("sample:Snare"));
          } },
        { "rescan", [&] { broken.click ("RESCAN"); } },
        { "clear",
          [&] {
              broken.click ("CLEAR");
              broken.click ("SURE?");
          } },
    };
    for (const auto& [name, change] : changes)
    {
        // Emptied before each change, so that one which reports nothing fails here instead of
        // passing on the same text left by the change before.
        broken.statuses.clear();
        change();
        ASSERT_FALSE (broken.statuses.isEmpty()) << name;
        EXPECT_EQ (broken.lastStatus(), whyNot) << name;
    }
}

TEST_F (LibraryPanelTest, clearAsksSureAndASecondClickClearsTheLibraryButKeepsTheFiles)
{
    importAll();
    // Held by reference because the button's text changes: once armed, it can no longer be found
    // as "CLEAR".
    auto& clear = buttonNamed (one.panel, "CLEAR");

    one.click ("CLEAR");
    EXPECT_EQ (clear.getButtonText(), "SURE?");
    // The toggle state goes with the armed text and has to be taken back along with it, as checked
    // after the confirmation.
    EXPECT_TRUE (clear.getToggleState());
    EXPECT_EQ (one.lastStatus(), "CLEAR LIBRARY? CLICK SURE? TO CONFIRM");

    one.now += 3999;
    clear.onClick();
    EXPECT_EQ (one.lastStatus(), "LIBRARY CLEARED / FILES KEPT ON DISK");
    EXPECT_EQ (clear.getButtonText(), "CLEAR");
    EXPECT_FALSE (clear.getToggleState());
    EXPECT_EQ (one.rows(), juce::StringArray ("header:FAVORITES"));
    EXPECT_EQ (one.panel.getCountText(), "0 WAVE(S) LOADED");
    for (const auto& file : { kick, snare, organ })
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
}

TEST_F (LibraryPanelTest, anArmedClearAndRemovalRevertOnTheTimerAfterFourSeconds)
{
    importAll();
    auto& clear = buttonNamed (one.panel, "CLEAR");
    const int kickRow = one.rowOf ("sample:Kick 01");

    one.rightClick (kickRow);
    one.click ("CLEAR");
    one.now += 4000;
    // Long enough for the timer to tick with the clock at exactly 4000 ms, which shows that the
    // tick leaves a window alone that has not yet passed.
    runMessageLoop (2 * LibraryPanel::confirmTickMs + 50);
    EXPECT_EQ (clear.getButtonText(), "SURE?") << "the window is still open at 4000 ms";

    // At 4001 ms the window is over. Nothing is clicked here: the panel's own timer has to bring
    // the button back, so the loop runs until it does.
    one.now += 1;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return clear.getButtonText() == "CLEAR"; }));
    EXPECT_FALSE (clear.getToggleState());

    // Both marks went: the next right-click arms again, the next clear asks again.
    one.rightClick (kickRow);
    EXPECT_EQ (one.rows().size(), 6);
    one.click ("CLEAR");
    EXPECT_EQ (clear.getButtonText(), "SURE?");
    EXPECT_EQ (one.rows().size(), 6);
}

TEST_F (LibraryPanelTest, clearAndRemovalStayArmedTogetherAndEitherConfirmationDisarmsBoth)
{
    // The clock stands still throughout this test, so the window never runs out, and a mark that
    // disappears was cleared by a confirmation.
    importAll();

    // Arming the clear leaves the removal armed.
    one.rightClick (one.rowOf ("sample:Kick 01"));
    one.click ("CLEAR");
    one.rightClick (one.rowOf ("sample:Kick 01"));
    EXPECT_EQ (one.lastStatus(), "REMOVED FROM LIBRARY / FILE KEPT ON DISK");
    // Nothing armed means both marks cleared: the removal took the clear with it.
    EXPECT_EQ (buttonNamed (one.panel, "CLEAR").getButtonText(), "CLEAR");

    // Brings the removed Kick 01 back, so the second half starts from the six rows again.
    importAll();
    one.rightClick (one.rowOf ("sample:Snare"));
    one.click ("CLEAR");
    one.click ("SURE?");
    // Refills the cleared library so that there is a Snare row to click. Had its removal stayed
    // armed, the next click would remove it and leave five rows.
    importAll();
    one.rightClick (one.rowOf ("sample:Snare")); // arms anew: the confirmed clear disarmed the removal
    EXPECT_EQ (one.lastStatus(), "REMOVE SNARE? RIGHT-CLICK AGAIN");
    EXPECT_EQ (one.rows().size(), 6);
}

TEST_F (LibraryPanelTest, theArmedRowIsDrawnAsAWarning)
{
    importAll();
    const int kickRow = one.rowOf ("sample:Kick 01");
    // Paints one row alone, at the width the list has in the panel, over the dark background. The
    // pixel at 2, 2 lies outside the text and so shows just the row's fill.
    const auto paintRow = [&] (int row) {
        return paintInto (291, 24, juce::Colour (0xFF050912),
                          [&] (juce::Graphics& g) { one.panel.paintListBoxItem (row, g, 291, 24, false); });
    };

    EXPECT_TRUE (pixelIs (paintRow (kickRow), 2, 2, juce::Colour (0xFF050912)));
    one.rightClick (kickRow);
    // Red at alpha 89 over the dark background.
    const auto armed = paintRow (kickRow);
    // 89 of 255 is about 35 percent, which turns the background (5, 9, 18) into roughly (92, 6,
    // 12).
    EXPECT_TRUE (pixelIs (
        armed, 2, 2, juce::Colour (0xFF050912).overlaidWith (juce::Colour (0xFFFF0000).withAlpha ((juce::uint8) 89))));
}

TEST_F (LibraryPanelTest, headersSamplesAndTheSelectionAreDrawnInTheirColours)
{
    importAll();
    one.processor.getLibraryStore().setFavourite (organ.getFullPathName(), true);
    one.panel.rebuildRows();

    const juce::Colour background (0xFF050912);
    const auto paintRow = [&] (int row, bool selected) {
        return paintInto (291, 24, background,
                          [&] (juce::Graphics& g) { one.panel.paintListBoxItem (row, g, 291, 24, selected); });
    };
    // Pixels of the row's text close to a colour: anti-aliased edges are left out by the tolerance.
    const auto countNear = [] (const juce::Image& image, juce::Colour colour) {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += colourDistance (image.getPixelAt (x, y), colour) <= 40 ? 1 : 0;
        return count;
    };

    const auto header = paintRow (0, false);
    // Asks for more than ten pixels near the text colour instead of an exact picture, so the check
    // does not hang on how a font is rendered.
    EXPECT_GT (countNear (header, juce::Colour (0xFF20E6FF)), 10);
    EXPECT_EQ (countNear (header, juce::Colour (0xFFFFC928)), 0);

    // rowOf gives the Organ row under FAVORITES, the first of its two rows.
    const auto favourite = paintRow (one.rowOf ("sample:Organ"), false);
    EXPECT_GT (countNear (favourite, juce::Colour (0xFFFFC928)), 10);

    const auto plain = paintRow (one.rowOf ("sample:Snare"), false);
    EXPECT_GT (countNear (plain, juce::Colour (0xFFFFFFFF)), 10);
    EXPECT_EQ (countNear (plain, juce::Colour (0xFFFFC928)), 0);

    const auto selected = paintRow (one.rowOf ("sample:Snare"), true);
    // Cyan at 56 of 255, about 22 percent, gives roughly (11, 58, 70) over the background.
    EXPECT_TRUE (
        pixelIs (selected, 2, 2, background.overlaidWith (juce::Colour (0xFF20E6FF).withAlpha ((juce::uint8) 56))));

    // Row 99 does not exist. The handler must draw nothing for it, even when told that it is
    // selected, so all 6984 pixels stay background.
    const auto outside = paintRow (99, true);
    EXPECT_EQ (countNear (outside, background), 291 * 24);
}

TEST_F (LibraryPanelTest, rescanMarksVanishedFilesMissingAndADoubleClickLoadsOnlyPresentSamples)
{
    importAll();
    one.doubleClick (one.rowOf ("sample:Organ"));
    one.doubleClick (0);
    one.doubleClick (99);
    // Three double-clicks but one load: the header in row 0 and the row that does not exist are
    // both passed over.
    ASSERT_EQ (one.loads.size(), 1u);
    EXPECT_EQ (one.loads[0], organ);

    // Deleting the file alone tells the library nothing; the rescan is what compares its entries
    // with the disk. The load count then stays at 1.
    ASSERT_TRUE (snare.deleteFile());
    one.click ("RESCAN");
    EXPECT_EQ (one.lastStatus(), "LIBRARY RESCANNED");
    one.doubleClick (one.rowOf ("sample:Snare"));
    EXPECT_EQ (one.loads.size(), 1u);
}

TEST_F (LibraryPanelTest, collectShowsTheBankedFileNameOrTheFailure)
{
    one.click ("COLLECT SAMPLE");
    EXPECT_EQ (one.lastStatus(), "No sample loaded.");

    // Lower case on purpose: the status shows the file name in capitals, while the row keeps the
    // name as it is on disk.
    const auto lower = library.writeSample ("Loose/kick 01.wav");
    ASSERT_TRUE (one.processor.loadSampleFile (lower).wasOk());
    one.click ("COLLECT SAMPLE");
    EXPECT_EQ (one.lastStatus(), "TOKEN BANKED / KICK 01.WAV");
    // Nothing was imported, so the collected sample's own group is the only one below FAVORITES.
    EXPECT_EQ (one.rows(), juce::StringArray ({ "header:FAVORITES", "header:Collected", "sample:kick 01" }));
}

TEST_F (LibraryPanelTest, withoutAStatusCallbackTheHandlersStillRun)
{
    // Calling an empty std::function throws, so the panel has to test the callback before it
    // reports a status.
    one.panel.onStatus = nullptr;
    importAll();
    EXPECT_EQ (one.rows().size(), 6);
}

TEST_F (LibraryPanelTest, aSecondInstanceInTheProcessSeesTheFirstOnesImport)
{
    // Created before the import, so its rows are out of date until the rescan. The third instance
    // is created afterwards and lists the samples from the start.
    PanelInstance two;
    importAll();

    two.click ("RESCAN");
    EXPECT_EQ (two.rows(), one.rows());

    PanelInstance three;
    EXPECT_EQ (three.rows(), one.rows());
    EXPECT_EQ (three.panel.getCountText(), "3 WAVE(S) LOADED");
}

TEST_F (LibraryPanelTest, theLayoutLeavesTheVaultRowsFree)
{
    // The three narrow buttons fill the same 289 pixels as a wide one: 3 * 95 plus two gaps of 2.
    // The last button row ends at 96 + 28 = 124 and the list starts at 186, which leaves 62 pixels
    // free between them.
    EXPECT_EQ (buttonNamed (one.panel, "IMPORT FOLDER").getBounds(), juce::Rectangle<int> (11, 36, 289, 28));
    EXPECT_EQ (buttonNamed (one.panel, "COLLECT SAMPLE").getBounds(), juce::Rectangle<int> (11, 66, 289, 28));
    EXPECT_EQ (buttonNamed (one.panel, "RESCAN").getBounds(), juce::Rectangle<int> (11, 96, 95, 28));
    EXPECT_EQ (buttonNamed (one.panel, "FAVORITE").getBounds(), juce::Rectangle<int> (108, 96, 95, 28));
    EXPECT_EQ (buttonNamed (one.panel, "CLEAR").getBounds(), juce::Rectangle<int> (205, 96, 95, 28));
    EXPECT_EQ (one.panel.getListBox().getBounds(), juce::Rectangle<int> (10, 186, 291, 247));
}
