// The cabinet's own controls: each command's effect on the processor and the status text it writes
// after the refresh, the two file dialogs through their seam, and the mended root-note field, fade
// fields and metadata save.
#include "ScopedEnvironment.h"
#include "WaveformTestSupport.h"

using namespace qv;
using namespace qv::test;

namespace
{
// Used both as the sample rate and, cast to int, as a frame count: (int) rate frames are one
// second of audio, (int) rate * 30 are thirty.
constexpr double rate = 48000.0;
// Text colours the status label is compared with: this one for ordinary messages, the next one for
// refusals and failures. Both carry full alpha, and the comparison is exact.
const juce::Colour normal (0xFF20E6FF);
const juce::Colour error (0xFFFF4500);

// Calls the handler directly, so its effects are there on the next line without running the
// message loop. The ASSERT leaves this helper but not the calling test: a button without a handler
// is recorded as a failure and the test goes on.
void click (juce::TextButton& button)
{
    ASSERT_TRUE (button.onClick != nullptr) << button.getButtonText();
    button.onClick();
}

/** A dialog seam that keeps each request and answers it when the test says so. */
struct Dialogs
{
    FileChooserSlot::Launcher launcher()
    {
        // The lambda holds a pointer to this object, which must therefore outlive whoever keeps
        // the launcher. Request and answer are pushed together, so requests[i] and answers[i]
        // belong to the same dialog.
        return [this] (const FileChooserRequest& request, FileChooserSlot::Answer answer) {
            requests.push_back (request);
            answers.push_back (std::move (answer));
        };
    }

    // Needs at least one opened dialog, as back() on an empty vector is undefined. The answer
    // stays in the list afterwards; a default-constructed juce::File plays the part of a cancelled
    // dialog.
    void answerLast (const juce::File& file) { answers.back() (file); }

    std::vector<FileChooserRequest> requests;
    std::vector<FileChooserSlot::Answer> answers;
};

struct EditorCommands : ::testing::Test
{
    // The launcher is installed before a test body can click anything, so SAVE and the token slot
    // reach the recorder above instead of opening a native dialog that would wait for a user.
    EditorCommands()
    {
        editor = openEditor (processor);
        editor->setFileChooserLauncher (dialogs.launcher());
    }

    // The struct comes back by value but its members refer to the editor's own controls, so a
    // reference such as auto& slider = controls().rootNote stays valid after the temporary has
    // gone.
    QuorvelEditor::MirrorControls controls() { return editor->getMirrorControls(); }
    juce::String status() { return controls().status.getText(); }
    juce::Colour statusColour() { return controls().status.findColour (juce::Label::textColourId); }
    // Looks the button up by the text it shows at this moment. A button that renames itself has to
    // be asked for by its new text after the click.
    juce::TextButton& button (const juce::String& text) { return buttonNamed (editor->getContent(), text); }
    // Takes a new snapshot on each call. To compare before and after a command, keep the earlier
    // value in a local.
    ProcessorSnapshot view() { return processor.takeSnapshot(); }

    // Loads straight into the processor, past the editor's commands, so the controls need the
    // refresh by hand. The default is one second of 440 Hz, which is note 69, shown as A3 where C3
    // is 60.
    bool loadTone (const juce::String& name = "tone A3.wav", int frames = (int) rate)
    {
        const bool loaded = loadAudio (processor, folder, name, makeSine (440.0, rate, frames, 0.5f), rate);
        editor->refreshFromProcessor();
        return loaded;
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // editor goes before the processor it was opened on, and before the dialogs its launcher
    // points to.
    TempFolder folder;
    Dialogs dialogs;
    QuorvelProcessor processor;
    std::unique_ptr<QuorvelEditor> editor;
};
} // namespace

// --- Root note ---------------------------------------------------------------------------------

TEST (RootNoteField, showsTheNotesNameAndNumber)
{
    // C3 is 60, so octaves start at -2: 127 is 10 * 12 + 7, the G of octave 10 - 2 = 8. The
    // fraction is cut off, not rounded: 60.7 still reads C3 60.
    const std::pair<double, const char*> cases[] = { { 0.0, "C-2 0" },
                                                     { 60.0, "C3 60" },
                                                     { 60.7, "C3 60" },
                                                     { 73.0, "C#4 73" },
                                                     { 127.0, "G8 127" } };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (EditRow::rootNoteText (value), text) << value;
}

TEST (RootNoteField, readsTheNoteTheTextNames)
{
    // An empty optional means the text names no note. With both a name and a number the number
    // wins: C3 62 gives 62 although C3 is 60. F#-1 is (-1 + 2) * 12 + 6 = 18; G#8 would be 128,
    // one past the range. Case and outer spaces do not matter, but a leftover such as the x in C3
    // x rejects the whole text.
    const std::pair<const char*, std::optional<int>> cases[] = {
        { "C3", 60 },   { "62", 62 }, { "C3 62", 62 },   { "c3", 60 },  { " D#3 ", 63 }, { "Bb2", 58 },  { "F#-1", 18 },
        { "C-2 0", 0 }, { "C-2", 0 }, { "G8 127", 127 }, { "G8", 127 }, { "0", 0 },      { "127", 127 }, { "128", {} },
        { "G#8", {} },  { "", {} },   { "hello", {} },   { "C", {} },   { "H3", {} },    { "-5", {} },   { "C3 x", {} },
    };
    for (const auto& [text, note] : cases)
        EXPECT_EQ (EditRow::parseRootNote (text), note) << text;
}

TEST_F (EditorCommands, theRootNoteFieldTakesTypedNotesAndSetsAManualRoot)
{
    ASSERT_TRUE (loadTone());
    auto& slider = controls().rootNote;
    // The 440 Hz tone and the A3 in its file name agree on note 69, the starting value that the
    // unreadable text below falls back to.
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "A3 69");

    // What the field's text box turns typed text into.
    EXPECT_EQ (slider.getValueFromText ("C3 62"), 62.0);
    EXPECT_EQ (slider.getValueFromText ("C3"), 60.0);
    EXPECT_EQ (slider.getValueFromText ("62"), 62.0);
    // Text that names no note yields the slider's present value, so a typing mistake leaves the
    // root where it was.
    EXPECT_EQ (slider.getValueFromText ("nonsense"), 69.0);

    // The synchronous notification runs the slider's callback before setValue returns; the
    // snapshot on the next line already holds the new root.
    slider.setValue (slider.getValueFromText ("C3 62"), juce::sendNotificationSync);
    EXPECT_EQ (view().rootNote, 62);
    EXPECT_EQ (view().rootInfo.source, RootNoteSource::manualOverride);
    // The name is derived again from the number: C3 62 was typed, 62 is D3, and the field corrects
    // itself to that.
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "D3 62");
}

// --- Fades -------------------------------------------------------------------------------------

TEST_F (EditorCommands, aLongFadeSetOnTheScreenShowsOnItsFieldAndSurvivesTheOtherField)
{
    // Thirty seconds of tone leave room for the fades of 15000 and 18000 ms set below.
    ASSERT_TRUE (loadTone ("long A3.wav", (int) rate * 30));
    auto& fadeIn = controls().fadeIn;
    auto& fadeOut = controls().fadeOut;
    EXPECT_EQ (fadeOut.getMaximum(), handles::maximumFadeMs);
    EXPECT_EQ (fadeIn.getMaximum(), handles::maximumFadeMs);

    // As a drag on the screen leaves it.
    processor.setFadeOut (15000.0f, 2);
    // The processor's setter was called behind the editor's back. This callback is how the
    // waveform reports an edit, and it brings the fields up to date.
    editor->getWaveform().onChange();
    EXPECT_EQ (fadeOut.getValue(), 15000.0);
    EXPECT_EQ (fadeOut.getTextFromValue (fadeOut.getValue()), "15000 ms");

    // Writing one fade must not carry the other along: the fade-out has to keep both its 15000 ms
    // and its curve 2. Whole milliseconds like these are exact in a float, so EXPECT_EQ is strict
    // enough.
    fadeIn.setValue (300.0, juce::sendNotificationSync);
    EXPECT_EQ (view().edits.fadeInMs, 300.0f);
    EXPECT_EQ (view().edits.fadeOutMs, 15000.0f);
    EXPECT_EQ (view().edits.fadeOutCurve, 2);

    // The field writes long fades itself, keeping the curve.
    fadeOut.setValue (18000.0, juce::sendNotificationSync);
    EXPECT_EQ (view().edits.fadeOutMs, 18000.0f);
    EXPECT_EQ (view().edits.fadeOutCurve, 2);

    // Short fades keep the first half of the bar.
    EXPECT_NEAR (fadeOut.valueToProportionOfLength (2000.0), 0.5, 1.0e-6);
}

TEST_F (EditorCommands, theCurveButtonsStepThroughFiveCurvesKeepingTheLength)
{
    ASSERT_TRUE (loadTone());
    // Curves run from 0 to 4. Starting at 3 and 4 reaches the wrap within two clicks: the fade-in
    // goes 3, 4, 0 and the fade-out goes 4, 0. The refresh lets the editor catch up with values
    // set directly on the processor.
    processor.setFadeIn (120.0f, 3);
    processor.setFadeOut (80.0f, 4);
    editor->refreshFromProcessor();

    click (controls().fadeInCurve);
    EXPECT_EQ (view().edits.fadeInCurve, 4);
    EXPECT_EQ (controls().fadeInCurve.getButtonText(), "EQUAL PWR");
    click (controls().fadeOutCurve);
    EXPECT_EQ (view().edits.fadeOutCurve, 0);
    EXPECT_EQ (view().edits.fadeOutMs, 80.0f);
    EXPECT_EQ (controls().fadeOutCurve.getButtonText(), "LINEAR");
    click (controls().fadeInCurve);
    EXPECT_EQ (view().edits.fadeInCurve, 0);
    EXPECT_EQ (view().edits.fadeInMs, 120.0f);
}

// --- Presets -----------------------------------------------------------------------------------

TEST_F (EditorCommands, stepsThroughThePresetsAndBackToThePlayersOwnState)
{
    // The stepping below needs at least one installed preset; without any, the click would end in
    // the error message that a later test expects.
    ASSERT_FALSE (processor.listPresets().isEmpty());
    click (button (">"));
    EXPECT_EQ (status(), PresetBar::prizeAwarded);
    EXPECT_EQ (statusColour(), normal);
    const auto first = view().presetName;
    EXPECT_TRUE (first.isNotEmpty());
    EXPECT_EQ (controls().prize.getText(), "PRIZE COUNTER  /  " + first);

    // The player's own state lies just before the first preset, so one step back from there
    // restores it instead of wrapping to the last preset.
    click (button ("<"));
    EXPECT_EQ (status(), PresetBar::tokenRestored);
    EXPECT_EQ (controls().prize.getText(), "PRIZE COUNTER  /  PLAYER 1");
}

// Each of these replaces the sample the processor holds (a preset step restores a state,
// collecting loads the collected copy): the window's own command, whose message is what the user
// is to read, not the power-on of a sample from elsewhere.
TEST_F (EditorCommands, aCommandsMessageStillStandsTenTicksLater)
{
    ASSERT_TRUE (loadTone ("snare 07.wav"));
    ASSERT_FALSE (processor.listPresets().isEmpty());
    // Lets the power-on started by the load run out. Ten ticks are enough to arrive at the ready
    // text, which makes ten ticks a fair wait for the messages below as well.
    for (int i = 0; i < 10; ++i)
        editor->tick();
    ASSERT_EQ (status(), "READY PLAYER ONE");

    // The order counts: the step back needs the preset reached by the step forward, and it brings
    // back snare 07.wav, whose name the collect message then shows in capitals.
    const struct
    {
        const char* button;
        const char* message;
    } steps[] = {
        { ">", "PRIZE AWARDED" },
        { "<", "YOUR TOKEN RESTORED / PLAYER 1" },
        { "COLLECT SAMPLE", "TOKEN BANKED / SNARE 07.WAV" },
    };
    for (const auto& step : steps)
    {
        // Read before the click, since the generation changes when a sample is replaced. If it
        // stayed the same, the step would prove nothing about messages outliving a replaced
        // sample, hence the ASSERT after the click.
        const auto generation = view().sampleGeneration;
        click (buttonNamed (*editor, step.button));
        ASSERT_NE (view().sampleGeneration, generation) << step.button << " replaced no sample";
        EXPECT_EQ (status(), juce::String (step.message));
        for (int i = 0; i < 10; ++i)
            editor->tick();
        EXPECT_EQ (status(), juce::String (step.message)) << "ten ticks after " << step.button;
        EXPECT_FALSE (editor->isPoweringOn()) << step.button;
    }

    // A sample the host's restore brings is not the window's doing: the screen powers on.
    QuorvelProcessor other;
    ASSERT_TRUE (loadAudio (other, folder, "restored.wav", makeSine (220.0, rate, (int) rate, 0.5f), rate));
    // The state comes from a second processor, so no editor command is behind the new sample.
    // There is no refresh here either: the single tick has to notice the change by itself.
    ASSERT_TRUE (processor.restoreFromStateTree (other.createStateTree (true), true));
    editor->tick();
    EXPECT_EQ (status(), "CRT POWERING ON");
    EXPECT_TRUE (editor->isPoweringOn());
}

TEST_F (EditorCommands, withoutPresetsTheErrorStaysAfterTheRefresh)
{
    // Points at a folder that is not created. The fixture's processor and editor exist already, so
    // this relies on the preset folder being looked up when the button is clicked.
    const ScopedEnvironment empty ("QUORVEL_CONTENT_DIR", folder.file ("empty").getFullPathName());
    click (button (">"));
    EXPECT_EQ (status(), "No presets installed.");
    EXPECT_EQ (statusColour(), error);
}

TEST_F (EditorCommands, saveWritesTheChosenNameAmongTheUserPresets)
{
    click (button ("SAVE"));
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Save prize");
    EXPECT_EQ (dialogs.requests[0].initialFile, getUserPresetDirectory().getChildFile ("Player Prize.quorvel"));
    EXPECT_EQ (dialogs.requests[0].patterns, "*.quorvel");
    EXPECT_TRUE ((dialogs.requests[0].flags & juce::FileBrowserComponent::saveMode) != 0);

    // Any folder: the name counts.
    dialogs.answerLast (folder.file ("elsewhere/My Kit.quorvel"));
    const auto saved = getUserPresetDirectory().getChildFile ("My Kit.quorvel");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (folder.file ("elsewhere/My Kit.quorvel").exists());
    EXPECT_EQ (status(), "PRIZE SAVED / My Kit");
    EXPECT_EQ (statusColour(), normal);
    EXPECT_EQ (controls().prize.getText(), "PRIZE COUNTER  /  My Kit");

    click (button ("SAVE"));
    // A name typed without an extension: .quorvel is added to the file, while the status shows the
    // bare name.
    dialogs.answerLast (folder.file ("Bass"));
    EXPECT_TRUE (getUserPresetDirectory().getChildFile ("Bass.quorvel").existsAsFile());
    EXPECT_EQ (status(), "PRIZE SAVED / Bass");

    // Cancelled: nothing written, the status line as it was.
    const auto presetsBefore = processor.listPresets().size();
    editor->setStatus ("BEFORE", false);
    click (button ("SAVE"));
    dialogs.answerLast (juce::File());
    EXPECT_EQ (status(), "BEFORE");
    EXPECT_EQ (processor.listPresets().size(), presetsBefore);
}

TEST_F (EditorCommands, aPresetThatCannotBeWrittenSaysWhere)
{
    const auto blocked = folder.file ("blocked");
    // A plain file where a directory is needed makes writing below it fail, without having to
    // change permissions.
    ASSERT_TRUE (blocked.replaceWithText ("a file where the content folder should be"));
    const ScopedEnvironment content ("QUORVEL_CONTENT_DIR", blocked.getFullPathName());
    click (button ("SAVE"));
    dialogs.answerLast (folder.file ("My Kit.quorvel"));
    // Compares the fixed beginning of the message; the whole text is printed if that fails.
    EXPECT_TRUE (status().startsWith ("Could not write ")) << status();
    EXPECT_EQ (statusColour(), error);
}

// --- Tokens ------------------------------------------------------------------------------------

TEST_F (EditorCommands, insertTokenLoadsTheChosenFileOnly)
{
    const auto wav = folder.file ("token A3.wav");
    // Writes the file without loading it, so the sample state remains none until an accepted
    // answer arrives.
    ASSERT_TRUE (writeWav (wav, makeSine (440.0, rate, (int) rate, 0.5f), rate));

    click (controls().tokenSlot);
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Insert sample");
    EXPECT_EQ (dialogs.requests[0].patterns, processor.getAudioFormats().getWildcardForAllFormats());
    EXPECT_TRUE ((dialogs.requests[0].flags & juce::FileBrowserComponent::openMode) != 0);

    // A folder and a file that has gone do nothing.
    editor->setStatus ("BEFORE", false);
    // A refused answer ends its dialog, so each further attempt starts with another click on the
    // slot.
    dialogs.answerLast (folder.get());
    click (controls().tokenSlot);
    dialogs.answerLast (folder.file ("gone.wav"));
    EXPECT_EQ (status(), "BEFORE");
    EXPECT_EQ (view().sampleState, SampleState::none);

    click (controls().tokenSlot);
    dialogs.answerLast (wav);
    EXPECT_EQ (view().sampleState, SampleState::loaded);
    EXPECT_EQ (view().samplePath, wav.getFullPathName());
    EXPECT_EQ (status(), "CLUNK / CRT POWERING ON");
}

TEST_F (EditorCommands, aNewDialogDropsTheAnswerOfTheOneBefore)
{
    click (button ("SAVE"));
    click (controls().tokenSlot);
    ASSERT_EQ (dialogs.answers.size(), 2u);
    // Answers the first dialog after the second one has opened. The late answer must find itself
    // replaced: it may neither write a preset nor set the preset name.
    dialogs.answers[0](folder.file ("Late.quorvel"));
    EXPECT_FALSE (getUserPresetDirectory().getChildFile ("Late.quorvel").exists());
    EXPECT_EQ (view().presetName, "");
}

// --- Metadata, loop, reverse, drawer -----------------------------------------------------------

TEST_F (EditorCommands, saveMetaStoresTheEditsAndSaysSo)
{
    ASSERT_TRUE (loadTone());
    // Set on the processor with no refresh of the editor, yet 55 ms must reach the store, which is
    // looked up by the sample's path.
    processor.setFadeIn (55.0f, 1);
    click (controls().saveMeta);
    EXPECT_EQ (status(), EditRow::metadataSaved);
    EXPECT_EQ (statusColour(), normal);
    const auto stored = processor.getLibraryStore().load (view().samplePath);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->fadeInMs, 55.0f);
    // Saving also changes where the root note counts as coming from, as the stored entry now
    // supplies it.
    EXPECT_EQ (view().rootInfo.source, RootNoteSource::savedMetadata);
}

// Does without the fixture because the variable has to be set before the processor is constructed,
// and the fixture builds its processor before the test body starts.
TEST (EditorCommandsSaveMeta, aLibraryFileThatCannotBeWrittenIsReported)
{
    TempFolder folder;
    const auto libraryFolder = folder.file ("library");
    ASSERT_TRUE (libraryFolder.createDirectory());
    const ScopedEnvironment library ("QUORVEL_LIBRARY_FILE", libraryFolder.getChildFile ("library.xml").getFullPathName());
    QuorvelProcessor processor;
    ASSERT_TRUE (loadAudio (processor, folder, "tone A3.wav", makeSine (440.0, rate, (int) rate, 0.5f), rate));
    auto editor = openEditor (processor);

    // The library's folder turns into a file: library.xml cannot be written any more.
    ASSERT_TRUE (libraryFolder.deleteRecursively());
    ASSERT_TRUE (libraryFolder.replaceWithText ("not a folder"));

    // A failed save must leave the root's source as it was; savedMetadata here would claim an
    // entry that was not stored.
    const auto before = processor.takeSnapshot().rootInfo.source;
    editor->getMirrorControls().saveMeta.onClick();
    const auto& statusLabel = editor->getMirrorControls().status;
    // The failure's wording is left open: some text, in the error colour, that is not the success
    // message.
    EXPECT_NE (statusLabel.getText(), EditRow::metadataSaved);
    EXPECT_TRUE (statusLabel.getText().isNotEmpty());
    EXPECT_EQ (statusLabel.findColour (juce::Label::textColourId), error);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, before);
}

TEST_F (EditorCommands, loopSwitchesTheSustainLoopOrSaysWhyNot)
{
    ASSERT_TRUE (loadTone ("long A3.wav", (int) rate * 2));
    click (controls().loop);
    EXPECT_EQ (status(), EditRow::loopUpdated);
    EXPECT_TRUE (view().edits.loopOn);
    EXPECT_EQ (controls().loop.getButtonText(), "LOOP ON");
    click (controls().loop);
    EXPECT_FALSE (view().edits.loopOn);
    EXPECT_EQ (controls().loop.getButtonText(), "LOOP OFF");

    // Silence has nothing to loop.
    ASSERT_TRUE (loadAudio (processor, folder, "quiet.wav", constantAudio ((int) rate, 0.0f), rate));
    editor->refreshFromProcessor();
    click (controls().loop);
    EXPECT_EQ (status(), "Sample too short or quiet to sustain-loop.");
    EXPECT_EQ (statusColour(), error);
    EXPECT_EQ (controls().loop.getButtonText(), "LOOP OFF");
}

TEST_F (EditorCommands, reverseFlipsTheParameterInOneGestureEach)
{
    ASSERT_TRUE (loadTone());
    auto* parameter = processor.getParameterTree().getParameter (ParamIds::reverseOn);
    ASSERT_NE (parameter, nullptr);
    // Kept to show that two flips return exactly to the starting value.
    const auto start = parameter->getValue();
    GestureCounter gestures (*parameter);

    click (controls().reverse);
    EXPECT_EQ (status(), EditRow::reversed);
    EXPECT_GT (parameter->getValue(), 0.5f);
    click (controls().reverse);
    EXPECT_EQ (status(), EditRow::forward);
    EXPECT_EQ (parameter->getValue(), start);
    // Two clicks, two complete gestures. A host groups automation by gesture, so a value change
    // outside one would not count as the user's touch.
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_EQ (gestures.valueChangesOutsideGestures, 0);
}

TEST_F (EditorCommands, showGruskOpensAndClosesTheDrawer)
{
    EXPECT_FALSE (editor->isGruskDrawerOpen());
    click (button ("SHOW GRUSK"));
    EXPECT_TRUE (editor->isGruskDrawerOpen());
    click (button ("HIDE GRUSK"));
    EXPECT_FALSE (editor->isGruskDrawerOpen());
}

// --- The children's callbacks ------------------------------------------------------------------

TEST_F (EditorCommands, theLibraryPanelsCallbacksLoadAndSpeak)
{
    // at (0) throws if the editor holds no panel, which fails the test here instead of reading
    // past an empty list.
    auto& panel = *findAll<LibraryPanel> (*editor).at (0);
    ASSERT_TRUE (panel.onStatus != nullptr);
    ASSERT_TRUE (panel.onLoad != nullptr);

    panel.onStatus ("No sample loaded.");
    EXPECT_EQ (status(), "No sample loaded.");
    EXPECT_EQ (statusColour(), normal);

    const auto wav = folder.file ("row A3.wav");
    ASSERT_TRUE (writeWav (wav, makeSine (440.0, rate, (int) rate, 0.5f), rate));
    // Loading from a library row ends in the same status text as inserting a token.
    panel.onLoad (wav);
    EXPECT_EQ (view().samplePath, wav.getFullPathName());
    EXPECT_EQ (status(), "CLUNK / CRT POWERING ON");

    // The Vault's texts reach the status line through the same callback.
    click (panel.getVaultButtons().stereo);
    EXPECT_EQ (status(), "VAULT CUTS MONO (L+R)");
}

// --- Without a window --------------------------------------------------------------------------

TEST (EditorCommandsAlone, eachCommandActsOnTheProcessorAndReturnsItsText)
{
    TempFolder folder;
    QuorvelProcessor processor;

    // Nothing loaded: metadata has nothing to save, and the loop nothing to loop.
    EXPECT_EQ (EditRow::saveMetadata (processor).text, EditRow::metadataSaved);
    const auto noLoop = EditRow::toggleLoop (processor);
    EXPECT_TRUE (noLoop.isError);
    EXPECT_EQ (noLoop.text, "No sample loaded.");

    ASSERT_TRUE (loadAudio (processor, folder, "tone A3.wav", makeSine (440.0, rate, (int) rate * 2, 0.5f), rate));
    const auto loop = EditRow::toggleLoop (processor);
    EXPECT_FALSE (loop.isError);
    EXPECT_EQ (loop.text, EditRow::loopUpdated);
    EXPECT_TRUE (processor.takeSnapshot().edits.loopOn);

    EXPECT_EQ (EditRow::flipReverse (processor)->text, EditRow::reversed);
    EXPECT_EQ (EditRow::flipReverse (processor)->text, EditRow::forward);

    // The fraction is cut here as in the field's text: 62.9 sets 62, not 63.
    EditRow::setRootNote (processor, 62.9);
    EXPECT_EQ (processor.takeSnapshot().rootNote, 62);
    EditRow::setFadeLength (processor, EditRow::Fade::out, 19000.0);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeOutMs, 19000.0f);
    // Steps from the initial curve 0 to 1 and has to keep the 19000 ms just set.
    EditRow::stepFadeCurve (processor, EditRow::Fade::out);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeOutCurve, 1);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeOutMs, 19000.0f);

    // An empty file means a cancelled dialog. Returning no result at all, rather than an empty
    // text, lets a caller leave the status line alone.
    EXPECT_FALSE (PresetBar::savePreset (processor, juce::File()).has_value());
    const auto saved = PresetBar::savePreset (processor, folder.file ("Alone.quorvel"));
    ASSERT_TRUE (saved.has_value());
    EXPECT_EQ (saved->text, "PRIZE SAVED / Alone");
    EXPECT_EQ (processor.takeSnapshot().presetName, "Alone");

    EXPECT_EQ (PresetBar::stepPreset (processor, 1).text, PresetBar::prizeAwarded);
    EXPECT_FALSE (QuorvelEditor::isInsertable (folder.get()));
    // loadAudio above put this file into the folder, so it exists; the folder itself is refused in
    // the line before.
    EXPECT_TRUE (QuorvelEditor::isInsertable (folder.file ("tone A3.wav")));
}
