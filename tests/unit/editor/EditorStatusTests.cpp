// The editor following the processor: the texts of its status, information and voice lines, the
// seven-tick power-on, each sample state, opening on a loaded sample, restores that swap the
// sample, and a file drag's status kept through a refresh.
#include "WaveformTestSupport.h"

#include "editor/StatusTexts.h"

using namespace qv;
using namespace qv::test;

namespace
{
// The text functions are called directly with handmade values, while the editor tests change a
// real processor and call tick() themselves, so every step of the display can be checked. A change
// made on the processor reaches the controls at the next tick or refresh, whereas a command given
// to the editor, such as loadToken, writes its status at once. That status line is shared by the
// sample state, the power-on, command messages and file drags, and several tests settle which of
// them may overwrite another. Clicks are posted, so those tests run the message loop before they
// tick.
const juce::Colour normal (0xFF20E6FF);
// The status turns this colour for a missing sample and for a failed load; the power-on, ready and
// drag texts keep the normal one.
const juce::Colour error (0xFFFF4500);

// Fills in just the rate, the bit depth and the overview, which is what the information line draws
// on. The single peak is negative, so a maximum taken without the absolute value would read
// SILENT.
std::shared_ptr<SampleData> describedSample (double sampleRate, uint32_t bits, float peak)
{
    auto sample = std::make_shared<SampleData>();
    sample->sampleRate = sampleRate;
    sample->bitsPerSample = bits;
    sample->overview.assign (2048, 0.0f);
    sample->overview[700] = -peak;
    return sample;
}

// Opening is left to each test, because several must prepare the processor before an editor
// exists. Members are destroyed in reverse order: the editor goes before the processor it follows,
// and the folder with the samples goes last.
struct EditorFollowing : ::testing::Test
{
    void open() { editor = openEditor (processor); }

    // The struct holds references to the editor's controls, so a fresh copy on every call is cheap
    // and a reference taken from a temporary one stays valid as long as the editor does.
    QuorvelEditor::MirrorControls controls() { return editor->getMirrorControls(); }
    juce::String status() { return controls().status.getText(); }
    juce::Colour statusColour() { return controls().status.findColour (juce::Label::textColourId); }

    juce::File writeSample (const juce::String& name, float level = 0.5f, double rate = 48000.0)
    {
        const auto file = folder.file (name);
        // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
        // value. The default level of 0.5 is what later reads as PK -6.0 dB.
        EXPECT_TRUE (writeWav (file, makeSine (440.0, rate, (int) rate, level), rate));
        return file;
    }

    TempFolder folder;
    QuorvelProcessor processor;
    std::unique_ptr<QuorvelEditor> editor;
};
} // namespace

// --- The texts ---------------------------------------------------------------------------------

TEST (StatusTexts, peakFromTheOverview)
{
    // The peak is the largest magnitude in decibels, 20 * log10 (peak), to one decimal. 0.0001
    // still counts as silent, while 0.00011 is the first value here to get a number: -79.17, shown
    // as -79.2. An empty overview is silent too, and -0.5 beats 0.25 because the sign is dropped.
    const std::pair<std::vector<float>, const char*> cases[] = {
        { {}, "SILENT" },
        { { 0.0f, 0.0001f }, "SILENT" },
        { { -0.0001f, 0.0f }, "SILENT" },
        { { 0.0f, 0.00011f }, "-79.2 dB" },
        { { -0.5f, 0.25f }, "-6.0 dB" },
        { { -0.1f, 1.0f }, "0.0 dB" },
    };
    for (const auto& [overview, text] : cases)
        EXPECT_EQ (status::peak (overview), text);
}

TEST (StatusTexts, informationLine)
{
    // Parts without data are left out together with their separators. A last note of -1 means none
    // was played and hides the velocity as well, but 0 is a real note and must show as MIDI 0.
    // Without a sample the rate, the bit depth and the peak all go, and an empty name gives an
    // empty line.
    const struct
    {
        const char* name;
        std::shared_ptr<SampleData> sample;
        int lastNote;
        float velocity;
        const char* line;
    } cases[] = {
        { "KICK", describedSample (44100.0, 24, 0.5f), 60, 0.8f,
          "KICK  /  44.1k  /  24-bit  /  PK -6.0 dB  /  MIDI 60  /  VEL 0.80" },
        { "KICK", describedSample (44100.0, 24, 0.0001f), -1, 0.0f, "KICK  /  44.1k  /  24-bit  /  PK SILENT" },
        { "KICK", describedSample (44100.0, 24, 0.00011f), -1, 0.0f, "KICK  /  44.1k  /  24-bit  /  PK -79.2 dB" },
        { "Pad", describedSample (48000.0, 16, 1.0f), 73, 1.0f,
          "Pad  /  48.0k  /  16-bit  /  PK 0.0 dB  /  MIDI 73  /  VEL 1.00" },
        { "Long", describedSample (96000.0, 32, 0.25f), 0, 0.25f,
          "Long  /  96.0k  /  32-bit  /  PK -12.0 dB  /  MIDI 0  /  VEL 0.25" },
        // A missing sample: only its kept name, and the note once one was played.
        { "KICK", nullptr, -1, 0.0f, "KICK" },
        { "KICK", nullptr, 60, 0.5f, "KICK  /  MIDI 60  /  VEL 0.50" },
        { "", nullptr, -1, 0.0f, "" },
    };
    for (const auto& c : cases)
    {
        ProcessorSnapshot view;
        view.sampleName = c.name;
        view.sample = c.sample;
        view.lastNote = c.lastNote;
        view.lastVelocity = c.velocity;
        EXPECT_EQ (status::infoLine (view), c.line);
    }
}

TEST (StatusTexts, voicesLine)
{
    // The note name needs both a sounding voice and a note: 0 voices with note 60 shows no name,
    // and neither do 3 voices with -1. Octaves are counted so that 60 is C3, which makes 73,
    // thirteen semitones up, C#4.
    EXPECT_EQ (status::voicesLine (0, 8, -1), "VOICES 0 / 8");
    EXPECT_EQ (status::voicesLine (2, 8, 60), "VOICES 2 / 8   C3");
    EXPECT_EQ (status::voicesLine (0, 8, 60), "VOICES 0 / 8");
    EXPECT_EQ (status::voicesLine (1, 16, 73), "VOICES 1 / 16   C#4");
    EXPECT_EQ (status::voicesLine (3, 40, -1), "VOICES 3 / 40");
}

TEST (StatusTexts, rootSourcesCurvesAndThePrizeCounter)
{
    // The values are cast from plain numbers so that 9 and -1, which have no text, can be tried:
    // they give an empty string in the usual colour. Only NO PITCH is grey.
    const struct
    {
        int source;
        const char* text;
        juce::uint32 colour;
    } sources[] = {
        { 0, "SAVED", 0xFFFFC928 },  { 1, "FILENAME", 0xFFFFC928 }, { 2, "DETECTED", 0xFFFFC928 },
        { 3, "MANUAL", 0xFFFFC928 }, { 4, "NO PITCH", 0xFFD3D3D3 }, { 9, "", 0xFFFFC928 },
        { -1, "", 0xFFFFC928 },
    };
    for (const auto& s : sources)
    {
        EXPECT_EQ (status::rootSource ((RootNoteSource) s.source), s.text) << s.source;
        EXPECT_EQ (status::rootSourceColour ((RootNoteSource) s.source), juce::Colour (s.colour)) << s.source;
    }

    // Curves outside 0 to 4 take the nearest end, so -1 reads LINEAR and 5 reads EQUAL PWR.
    const std::pair<int, const char*> curves[] = { { -1, "LINEAR" },  { 0, "LINEAR" },  { 1, "EXP" },
                                                   { 2, "LOG" },      { 3, "S-CURVE" }, { 4, "EQUAL PWR" },
                                                   { 5, "EQUAL PWR" } };
    for (const auto& [curve, text] : curves)
        EXPECT_EQ (status::fadeCurveButton (curve), text) << curve;

    EXPECT_EQ (status::prizeCounter ("Player Prize"), "PRIZE COUNTER  /  Player Prize");
    // An unnamed preset falls back to PLAYER 1.
    EXPECT_EQ (status::prizeCounter (""), "PRIZE COUNTER  /  PLAYER 1");
}

// --- The editor through its ticks ----------------------------------------------------------------

TEST_F (EditorFollowing, aLoadPowersTheScreenOnOverSevenTicks)
{
    open();
    editor->loadToken (writeSample ("tone.wav"));
    // The load's own message appears before any tick, with the screen still at zero progress; the
    // first tick replaces it.
    EXPECT_EQ (status(), "CLUNK / CRT POWERING ON");
    EXPECT_EQ (statusColour(), normal);
    EXPECT_EQ (editor->getWaveform().getPowerOnProgress(), 0.0f);
    EXPECT_TRUE (controls().tokenSlot.getToggleState());

    // Each tick adds 0.16, so six ticks reach 0.96 and the seventh, which would make 1.12, stops
    // at 1 and shows the ready text. The token slot runs on its own count: it is still lit on the
    // eighth tick and goes dark on the ninth, after the screen has finished.
    const struct
    {
        const char* status;
        float progress;
        bool slotLit;
    } ticks[] = {
        { "CRT POWERING ON", 0.16f, true },  { "CRT POWERING ON", 0.32f, true }, { "CRT POWERING ON", 0.48f, true },
        { "CRT POWERING ON", 0.64f, true },  { "CRT POWERING ON", 0.80f, true }, { "CRT POWERING ON", 0.96f, true },
        { "READY PLAYER ONE", 1.0f, true },  { "READY PLAYER ONE", 1.0f, true }, { "READY PLAYER ONE", 1.0f, false },
        { "READY PLAYER ONE", 1.0f, false },
    };
    int n = 0;
    for (const auto& t : ticks)
    {
        editor->tick();
        ++n;
        EXPECT_EQ (status(), t.status) << "tick " << n;
        EXPECT_EQ (statusColour(), normal) << "tick " << n;
        // The progress is compared with a tolerance because 0.16 has no exact float and the error
        // grows as the steps add up.
        EXPECT_NEAR (editor->getWaveform().getPowerOnProgress(), t.progress, 1.0e-5f) << "tick " << n;
        EXPECT_EQ (controls().tokenSlot.getToggleState(), t.slotLit) << "tick " << n;
    }
    EXPECT_FALSE (editor->isPoweringOn());
}

TEST_F (EditorFollowing, eachSampleStateShowsItsTextsAndEnablesTheEditingControls)
{
    open();
    EXPECT_EQ (status(), "INSERT SAMPLE");
    EXPECT_EQ (statusColour(), normal);
    EXPECT_FALSE (controls().fadeIn.isEnabled());
    EXPECT_FALSE (controls().loop.isEnabled());
    EXPECT_EQ (controls().info.getText(), "");
    // The voice line is read only after this tick, which fills it in even with no sample loaded.
    editor->tick();
    EXPECT_EQ (controls().voices.getText(), "VOICES 0 / 8");
    EXPECT_EQ (controls().info.getText(), "");

    ASSERT_TRUE (processor.loadSampleFile (writeSample ("KICK.wav", 0.5f, 44100.0)).wasOk());
    // Loaded through the processor, the sample is noticed by the first of these ticks, and the
    // seventh ends the power-on.
    for (int i = 0; i < 7; ++i)
        editor->tick();
    EXPECT_EQ (status(), "READY PLAYER ONE");
    EXPECT_EQ (statusColour(), normal);
    // The list needs its type spelled out, since the controls are of different classes and share
    // only the Component base.
    for (auto* control : std::initializer_list<juce::Component*> {
             &controls().rootNote, &controls().fadeIn, &controls().fadeOut, &controls().saveMeta, &controls().loop,
             &controls().fadeInCurve, &controls().fadeOutCurve, &controls().reverse })
        EXPECT_TRUE (control->isEnabled());
    EXPECT_TRUE (controls().info.getText().startsWith ("KICK  /  44.1k  /  24-bit  /  PK -6.0 dB"));

    // The editor is not told directly. A single tick has to swap the status, open the drawer,
    // disable the editing controls and reduce the information line to the kept name.
    processor.markSampleMissing ("/nowhere/KICK.wav", "KICK", 60);
    editor->tick();
    EXPECT_EQ (status(), "MISSING SAMPLE");
    EXPECT_EQ (statusColour(), error);
    EXPECT_TRUE (editor->isGruskDrawerOpen()) << "the missing-file service is in the drawer";
    EXPECT_FALSE (controls().fadeIn.isEnabled());
    EXPECT_FALSE (controls().reverse.isEnabled());
    EXPECT_EQ (controls().info.getText(), "KICK");
    EXPECT_FALSE (editor->isPoweringOn());
}

TEST_F (EditorFollowing, openingOnALoadedSampleDoesNotReplayThePowerOn)
{
    // Loading comes before opening here, so the editor must take the sample it finds as already
    // shown and not as a new one.
    ASSERT_TRUE (processor.loadSampleFile (writeSample ("tone.wav")).wasOk());
    open();
    EXPECT_EQ (status(), "READY PLAYER ONE");
    editor->tick();
    EXPECT_EQ (status(), "READY PLAYER ONE");
    EXPECT_FALSE (editor->isPoweringOn());
    // Exactly 1 from the start, so the waveform is fully drawn without waiting for ticks.
    EXPECT_EQ (editor->getWaveform().getPowerOnProgress(), 1.0f);
    EXPECT_FALSE (controls().tokenSlot.getToggleState());
}

TEST_F (EditorFollowing, aRestoreThatLoadsASamplePowersOnFromTheNextTick)
{
    QuorvelProcessor other;
    ASSERT_TRUE (other.loadSampleFile (writeSample ("restored.wav")).wasOk());
    const auto state = other.createStateTree (true);

    open();
    ASSERT_TRUE (processor.restoreFromStateTree (state, true));
    EXPECT_EQ (status(), "INSERT SAMPLE") << "nothing happens before the tick";

    // The tick that notices the new sample also makes the first power-on step, so the progress is
    // already 0.16 and six more ticks finish it. The CLUNK text belongs to loadToken and does not
    // appear on this path.
    editor->tick();
    EXPECT_EQ (status(), "CRT POWERING ON");
    EXPECT_NEAR (editor->getWaveform().getPowerOnProgress(), 0.16f, 1.0e-6f);
    EXPECT_TRUE (controls().tokenSlot.getToggleState());
    for (int i = 0; i < 6; ++i)
        editor->tick();
    EXPECT_EQ (status(), "READY PLAYER ONE");
}

// The sample state stays "loaded" when a restore swaps one sample for another: the controls must
// still follow the new one.
TEST_F (EditorFollowing, aRestoreFromOneSampleToAnotherRefreshesEveryControl)
{
    // Every value set here differs from its counterpart in the second sample, so a control that
    // failed to refresh would show the old one. The second sample gets no loop points, which lets
    // the loop button prove that it can also go back to off.
    ASSERT_TRUE (processor.loadSampleFile (writeSample ("first.wav")).wasOk());
    processor.setFadeIn (100.0f, 1);
    processor.setFadeOut (200.0f, 2);
    processor.setLoopPoints (4000, 40000);
    processor.setRootNoteOverride (50);

    QuorvelProcessor other;
    ASSERT_TRUE (other.loadSampleFile (writeSample ("second.wav")).wasOk());
    other.setFadeIn (300.0f, 3);
    other.setFadeOut (400.0f, 4);
    other.setRootNoteOverride (65);
    const auto state = other.createStateTree (true);

    open();
    EXPECT_EQ (controls().fadeIn.getValue(), 100.0);
    EXPECT_EQ (controls().fadeInCurve.getButtonText(), "EXP");
    EXPECT_EQ (controls().loop.getButtonText(), "LOOP ON");
    EXPECT_EQ (controls().rootSource.getText(), "MANUAL");
    EXPECT_EQ (controls().rootNote.getValue(), 50.0);

    ASSERT_TRUE (processor.restoreFromStateTree (state, true));
    editor->tick();

    EXPECT_EQ (controls().fadeIn.getValue(), 300.0);
    EXPECT_EQ (controls().fadeOut.getValue(), 400.0);
    EXPECT_EQ (controls().fadeInCurve.getButtonText(), "S-CURVE");
    EXPECT_EQ (controls().fadeOutCurve.getButtonText(), "EQUAL PWR");
    EXPECT_EQ (controls().loop.getButtonText(), "LOOP OFF");
    EXPECT_FALSE (controls().loop.getToggleState());
    // The note was a manual override in the other processor, but once it has come through a
    // restored state its source reads SAVED.
    EXPECT_EQ (controls().rootSource.getText(), "SAVED");
    EXPECT_EQ (controls().rootNote.getValue(), 65.0);
    EXPECT_TRUE (controls().info.getText().startsWith ("second  /  48.0k"));
}

TEST_F (EditorFollowing, thePresetNameOnThePrizeCounter)
{
    open();
    EXPECT_EQ (controls().prize.getText(), "PRIZE COUNTER  /  PLAYER 1");
    ASSERT_TRUE (processor.savePreset ("Player Prize").wasOk());
    // The preset was saved on the processor, behind the editor's back, so the refresh is asked for
    // here instead of waiting for a tick.
    editor->refreshFromProcessor();
    EXPECT_EQ (controls().prize.getText(), "PRIZE COUNTER  /  Player Prize");
}

TEST_F (EditorFollowing, aFailedLoadSaysWhyAndKeepsWhatPlays)
{
    ASSERT_TRUE (processor.loadSampleFile (writeSample ("tone.wav")).wasOk());
    open();
    const auto notes = folder.file ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not audio"));

    // The file exists and can be read but holds no audio, so the failure comes from its content or
    // type and not from a missing path.
    editor->loadToken (notes);
    EXPECT_EQ (status(), "LOAD FAILED / Unsupported or unreadable audio file: notes.txt");
    EXPECT_EQ (statusColour(), error);
    EXPECT_FALSE (editor->isPoweringOn());
    // A failed load must leave the earlier sample in place, as it may be playing.
    EXPECT_EQ (processor.takeSnapshot().sampleName, "tone");
    // The tick finds the same sample as before and so has no reason to write READY PLAYER ONE over
    // the message.
    editor->tick();
    EXPECT_EQ (status(), "LOAD FAILED / Unsupported or unreadable audio file: notes.txt")
        << "a message stays until the next writer";
}

TEST_F (EditorFollowing, theLinesFollowTheNotesPlayed)
{
    ASSERT_TRUE (processor.loadSampleFile (writeSample ("KICK.wav", 0.5f, 44100.0)).wasOk());
    open();
    editor->tick();
    EXPECT_EQ (controls().info.getText(), "KICK  /  44.1k  /  24-bit  /  PK -6.0 dB");

    // The voice and note texts come from real playback, so the processor has to be prepared before
    // it is given blocks.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // MIDI carries the velocity in seven bits: 0.8 becomes 102, and 102 / 127 = 0.803 still prints
    // as 0.80.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    processor.processBlock (block, midi);
    editor->tick();
    EXPECT_EQ (controls().voices.getText(), "VOICES 1 / 8   C3");
    EXPECT_EQ (controls().info.getText(), "KICK  /  44.1k  /  24-bit  /  PK -6.0 dB  /  MIDI 60  /  VEL 0.80");

    // Once the voice has played out, the note's name goes; the information line keeps it.
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    processor.processBlock (block, midi);
    // Cleared so that the note-off is not sent again with each of the blocks below.
    midi.clear();
    // 300 blocks of 512 samples are 3.2 seconds at 48 kHz, time for the released voice to end.
    for (int i = 0; i < 300; ++i)
        processor.processBlock (block, midi);
    editor->tick();
    EXPECT_EQ (controls().voices.getText(), "VOICES 0 / 8");
    EXPECT_TRUE (controls().info.getText().endsWith ("  /  MIDI 60  /  VEL 0.80"));
    processor.releaseResources();
}

TEST_F (EditorFollowing, aFileDragKeepsItsStatusThroughARefresh)
{
    ASSERT_TRUE (processor.loadSampleFile (writeSample ("tone.wav")).wasOk());
    open();
    // The path does not exist, so the drag is accepted without opening the file.
    editor->fileDragEnter ({ "/somewhere/kick.wav" }, 10, 10);
    EXPECT_EQ (status(), "TOKEN ACCEPTED / RELEASE TO LOAD");
    EXPECT_EQ (statusColour(), normal);

    // The sample state changes in the middle of the drag. The tick must update the controls but
    // leave the status line to the drag until it ends.
    processor.markSampleMissing ("/nowhere/tone.wav", "tone", 60);
    editor->tick();
    EXPECT_EQ (status(), "TOKEN ACCEPTED / RELEASE TO LOAD");
    EXPECT_FALSE (controls().fadeIn.isEnabled()) << "the controls did follow";

    editor->fileDragExit ({ "/somewhere/kick.wav" });
    // Leaving works the status out from the present state. Putting back the text from before the
    // drag would show READY PLAYER ONE for a sample that has since gone missing.
    EXPECT_EQ (status(), "MISSING SAMPLE");
    EXPECT_EQ (statusColour(), error);
}

TEST_F (EditorFollowing, theRootNoteSourceFollowsAHandMadeChangeAndSaveMeta)
{
    // The A3 in the name makes the source FILENAME; the tone itself, 440 Hz, is the same note when
    // 60 is C3.
    ASSERT_TRUE (processor.loadSampleFile (writeSample ("tone A3.wav")).wasOk());
    open();
    ASSERT_EQ (controls().rootSource.getText(), "FILENAME");

    // By hand, as the field and the bar both set it: the next tick shows where the note came from.
    controls().rootNote.setValue (72.0, juce::sendNotificationSync);
    ASSERT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::manualOverride);
    editor->tick();
    EXPECT_EQ (controls().rootSource.getText(), "MANUAL");
    EXPECT_EQ (controls().rootSource.findColour (juce::Label::textColourId), juce::Colour (0xFFFFC928));

    controls().saveMeta.triggerClick();
    // Waits for the processor's source to change, not for a text, because the label follows only
    // at the tick after it.
    runMessageLoopUntil ([&] { return processor.takeSnapshot().rootInfo.source == RootNoteSource::savedMetadata; });
    editor->tick();
    EXPECT_EQ (controls().rootSource.getText(), "SAVED");
    EXPECT_EQ (status(), "METADATA SAVED") << "the tick leaves the command's message";
}

TEST_F (EditorFollowing, theReverseLightFollowsTheParameterFromTheButtonAndTheHost)
{
    ASSERT_TRUE (processor.loadSampleFile (writeSample ("tone.wav")).wasOk());
    open();
    // Bound once for the whole test; it refers to the editor's own button, not to a part of the
    // temporary struct.
    auto& reverse = controls().reverse;
    ASSERT_FALSE (reverse.getToggleState());

    reverse.triggerClick();
    // The wait is on the parameter, and the light is checked after a tick, so the test covers the
    // way from the parameter back to the button.
    runMessageLoopUntil ([&] { return plainValue (processor, "reverseOn") > 0.5f; });
    editor->tick();
    EXPECT_TRUE (reverse.getToggleState()) << "after the button";

    // The host's automation, between two ticks of the editor.
    for (const bool on : { false, true, false })
    {
        // The click left reverse on, so starting with false makes each of the three values a real
        // change.
        setPlainValue (processor, "reverseOn", on ? 1.0f : 0.0f);
        editor->tick();
        EXPECT_EQ (reverse.getToggleState(), on) << "after the host set " << on;
    }
}
