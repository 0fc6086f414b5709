// The library panel's Vault controls: the record button's clock, one announcement per take filed,
// the format buttons writing the Vault settings that travel with the host state, printing, and
// where the seven buttons sit.
#include "FillingDisk.h"
#include "ProcessorInternals.h"
#include "ScopedEnvironment.h"
#include "WaveformTestSupport.h"

#include "editor/panels/VaultTexts.h"

using namespace qv;
using namespace qv::test;

namespace
{
// One sample rate serves prepareToPlay, the generated tones and the seconds-to-blocks sums, so a
// clock reading can be worked out from a block count.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// The members build in declaration order: the folder gives the variable its path, the variable is
// set before the processor exists, and the panel needs the processor. Destruction runs the other
// way, so the override outlasts panel and processor.
struct VaultPanel : ::testing::Test
{
    VaultPanel()
    {
        // The bounds table in the last test holds for this size: 11 units of margin on the left,
        // and a right edge at 300 of 311.
        panel.setSize (311, 468);
        panel.onStatus = [this] (const juce::String& text) { statuses.add (text); };
    }

    LibraryPanel::VaultButtons& buttons() { return panel.getVaultButtons(); }

    // Calls the handler directly, so it has run to its end when this returns, and any change of
    // toggle state comes from the panel's code and not from JUCE's own click handling. The
    // assertion leaves only this helper: the calling test goes on after a failure.
    void click (juce::TextButton& button)
    {
        ASSERT_TRUE (button.onClick != nullptr) << button.getButtonText();
        button.onClick();
    }

    // Runs blocks of silent input through the processor. With a note, only the first block carries
    // it, at sample 0, and no note-off ever follows.
    void processBlocks (int count, bool withNote)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < count; ++b)
        {
            juce::MidiBuffer midi;
            if (withNote && b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            // processBlock works in place, so the last block's output has to be wiped before the
            // buffer serves as input again.
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    // Looks at the top level only: a WAV inside a subfolder is not counted, nor are the loaded
    // samples, which lie in the temporary folder above the vault.
    juce::Array<juce::File> vaultWavs() const
    {
        return getVaultDirectory().findChildFiles (juce::File::findFiles, false, "*.wav");
    }

    TempFolder folder;
    ScopedEnvironment vaultHere { "QUORVEL_VAULT_DIR", folder.file ("vault").getFullPathName() };
    QuorvelProcessor processor;
    LibraryPanel panel { processor };
    juce::StringArray statuses;
};
} // namespace

TEST (VaultTexts, theClockCountsWholeSecondsAsMinutesAndSeconds)
{
    // Part seconds are cut, not rounded (59.99 stays at 0:59), minutes run past an hour (6000 s is
    // 100:00), and a negative time shows zero.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "STOP 0:00" },    { 0.99, "STOP 0:00" },     { 7.0, "STOP 0:07" },
        { 59.99, "STOP 0:59" },  { 60.0, "STOP 1:00" },     { 65.9, "STOP 1:05" },
        { 754.0, "STOP 12:34" }, { 6000.0, "STOP 100:00" }, { -3.0, "STOP 0:00" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (vault::clockText (seconds), text) << seconds;

    // 65.9 seconds of samples at 48 kHz, as the view divides them.
    EXPECT_EQ (vault::clockText (std::floor (65.9 * rate) / rate), "STOP 1:05");
}

TEST (VaultTexts, namesComeFromTheFileInCapitals)
{
    // Only the path text matters here: no file is made, and the folder part must vanish from each
    // result.
    const auto vaultFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Quorvel Vault");
    EXPECT_EQ (vault::vaulted (vaultFolder.getChildFile ("Kick TAKE 001.wav").getFullPathName()),
               "VAULTED / KICK TAKE 001.WAV");
    EXPECT_EQ (vault::printed (vaultFolder.getChildFile ("KICK C3.wav").getFullPathName()), "PRINTED / KICK C3.WAV");
    // A kit is named by its folder, so there is no extension to show, and the pad count is added
    // by the text itself.
    EXPECT_EQ (vault::kitPrinted (vaultFolder.getChildFile ("KICK KIT MINOR C3").getFullPathName()),
               "KIT PRINTED / KICK KIT MINOR C3 / 8 PADS");
}

TEST_F (VaultPanel, theFormatButtonsWriteTheVaultSettingsThatTheHostStateKeeps)
{
    // A fresh processor starts at stereo, 16 bits and minor. The values saved further down differ
    // from all three, so they cannot pass by being defaults.
    EXPECT_EQ (buttons().stereo.getButtonText(), "STEREO");
    EXPECT_EQ (buttons().bits.getButtonText(), "16 BIT");
    EXPECT_EQ (buttons().kitScale.getButtonText(), "MINOR");

    // Three clicks per button: the two-way buttons flip and end opposite to where they began,
    // while the scale goes from minor through major and chromatic back to minor.
    const struct
    {
        juce::TextButton& button;
        std::vector<const char*> texts, statuses;
    } cases[] = {
        { buttons().stereo,
          { "MONO", "STEREO", "MONO" },
          { "VAULT CUTS MONO (L+R)", "VAULT CUTS STEREO", "VAULT CUTS MONO (L+R)" } },
        { buttons().bits,
          { "24 BIT", "16 BIT", "24 BIT" },
          { "VAULT CUTS 24-BIT", "VAULT CUTS 16-BIT (S2400 NATIVE)", "VAULT CUTS 24-BIT" } },
        { buttons().kitScale,
          { "MAJOR", "CHROMATIC", "MINOR" },
          { "KIT PADS FOLLOW MAJOR FROM THE ROOT", "KIT PADS FOLLOW CHROMATIC FROM THE ROOT",
            "KIT PADS FOLLOW MINOR FROM THE ROOT" } },
    };
    for (const auto& c : cases)
    {
        for (size_t i = 0; i < c.texts.size(); ++i)
        {
            // Emptied before each click, so the comparison below also proves that one click gives
            // exactly one status.
            statuses.clear();
            click (c.button);
            EXPECT_EQ (c.button.getButtonText(), c.texts[i]);
            EXPECT_EQ (statuses, juce::StringArray (c.statuses[i]));
        }
    }

    // Mono, 24 bits and, after three steps, the minor scale again: one more step for major.
    click (buttons().kitScale);
    const auto settings = processor.getVaultSettings();
    EXPECT_FALSE (settings.stereo);
    EXPECT_EQ (settings.bits, 24);
    // The scale is kept as an index. Index 1 is the one captioned MAJOR, as the restored panel
    // shows at the end.
    EXPECT_EQ (settings.kitScale, 1);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // A second processor with its own settings: whatever it reports beyond the defaults can only
    // have come through the state block.
    QuorvelProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    const auto travelled = restored.getVaultSettings();
    EXPECT_FALSE (travelled.stereo);
    EXPECT_EQ (travelled.bits, 24);
    EXPECT_EQ (travelled.kitScale, 1);

    // A new panel on the restored processor shows them.
    LibraryPanel shown (restored);
    // Read straight after construction, with no click or poll, so the constructor itself must take
    // the captions from the processor.
    EXPECT_EQ (shown.getVaultButtons().stereo.getButtonText(), "MONO");
    EXPECT_EQ (shown.getVaultButtons().bits.getButtonText(), "24 BIT");
    EXPECT_EQ (shown.getVaultButtons().kitScale.getButtonText(), "MAJOR");
}

TEST_F (VaultPanel, aTakeRunsItsClockAndIsAnnouncedOnceWhenFiled)
{
    // Before the host has prepared the processor the recorder refuses, and the button stays idle.
    click (buttons().record);
    EXPECT_EQ (statuses, juce::StringArray ("Vault recorder is not prepared (no audio yet)"));
    EXPECT_FALSE (buttons().record.getToggleState());
    EXPECT_EQ (buttons().record.getButtonText(), "VAULT REC");

    processor.prepareToPlay (rate, blockSize);
    // Two seconds of tone outlast the roughly 1.8 seconds of blocks run below.
    ASSERT_TRUE (loadAudio (processor, folder, "tone C3.wav", makeSine (261.63, rate, (int) rate * 2, 0.5f), rate));

    statuses.clear();
    click (buttons().record);
    EXPECT_EQ (statuses, juce::StringArray (vault::rolling));
    // The button lights with the click itself, before any audio has been processed.
    EXPECT_TRUE (buttons().record.getToggleState());

    // Armed, before the first block.
    panel.pollVaultState (processor.takeSnapshot());
    EXPECT_EQ (buttons().record.getButtonText(), "STOP 0:00");

    // The cast comes before the division: 62400 frames / 512 gives 121 whole blocks, or 61952
    // frames. That is 1.29 s, so the clock reads 0:01.
    processBlocks ((int) (1.3 * rate) / blockSize, true);
    panel.pollVaultState (processor.takeSnapshot());
    EXPECT_EQ (buttons().record.getButtonText(), "STOP 0:01");
    EXPECT_TRUE (buttons().record.getToggleState());

    // Stopping twice while it still records starts nothing.
    statuses.clear();
    // No block runs between the two clicks, so the second finds the recorder in the same state as
    // the first and must be taken as another stop, not as a new take.
    click (buttons().record);
    click (buttons().record);
    EXPECT_EQ (statuses, juce::StringArray (vault::takeStopped, vault::takeStopped));

    processBlocks ((int) (0.5 * rate) / blockSize, false);
    // Drops the stop messages, so the wait below ends on the filing announcement and not on an
    // older text.
    statuses.clear();
    ASSERT_TRUE (runMessageLoopUntil (
        [this] {
            panel.pollVaultState (processor.takeSnapshot());
            return ! statuses.isEmpty();
        },
        10000));

    const auto wavs = vaultWavs();
    ASSERT_EQ (wavs.size(), 1);
    // The expected text is built from the file found on disk, so the announcement must name the
    // take really written.
    EXPECT_EQ (statuses, juce::StringArray ("VAULTED / " + wavs[0].getFileName().toUpperCase()));
    EXPECT_EQ (buttons().record.getButtonText(), "VAULT REC");
    EXPECT_FALSE (buttons().record.getToggleState());

    // Announced once only.
    runMessageLoop (200);
    panel.pollVaultState (processor.takeSnapshot());
    // The list was not cleared after the first announcement, so a repeat would make it two.
    EXPECT_EQ (statuses.size(), 1);
    processor.releaseResources();
}

// The disk fills during the take: the editor never says it was vaulted, but that it was cut short,
// in the error colour.
TEST_F (VaultPanel, aTakeTheDiskCutShortIsAnnouncedAsCutShortInTheErrorColour)
{
    processor.prepareToPlay (rate, blockSize);
    ASSERT_TRUE (loadAudio (processor, folder, "tone C3.wav", makeSine (261.63, rate, (int) rate * 4, 0.5f), rate));
    // Swapped in before the record click, so the take started by that click already writes to the
    // disk that fills up.
    internals (processor).vaultRecorder.openTakeFile = FillingDisk::opener (64 * 1024);
    // The editor brings its own controls. The fixture's panel and its status list play no part in
    // this test.
    auto editor = openEditor (processor);
    const auto controls = editor->getMirrorControls();

    // The cast gives null both for a missing component and for one of another type, and the
    // assertion stops the test before it is used.
    auto* record = dynamic_cast<juce::TextButton*> (findById (*editor, "vaultRecord"));
    ASSERT_NE (record, nullptr);
    click (*record);
    // No stop is clicked: the take has to finish by itself. The bound of 2000 blocks, about 21 s
    // of audio, keeps a take that never finishes from hanging the test.
    for (int b = 0; b < 2000 && processor.takeSnapshot().vaultState != VaultRecorder::finished; ++b)
    {
        processBlocks (1, b == 0);
        // Gives other threads time between blocks, as the loop runs much faster than real audio
        // would.
        juce::Thread::sleep (1);
    }
    ASSERT_EQ (processor.takeSnapshot().vaultState, VaultRecorder::finished);

    ASSERT_TRUE (runMessageLoopUntil (
        [&] {
            editor->tick();
            // Ends at the first text that replaces the rolling message, so a wrong announcement
            // shown first fails the check below.
            return controls.status.getText() != vault::rolling;
        },
        10000));
    EXPECT_EQ (controls.status.getText(), vault::cutShort);
    EXPECT_EQ (controls.status.findColour (juce::Label::textColourId), juce::Colour (0xFFFF4500));
    // What was written before the disk filled stays in the vault as one file.
    ASSERT_EQ (vaultWavs().size(), 1);
    processor.releaseResources();
}

TEST_F (VaultPanel, aFiledTakeIsConsumedWhileNobodyListens)
{
    processor.prepareToPlay (rate, blockSize);
    ASSERT_TRUE (loadAudio (processor, folder, "tone C3.wav", makeSine (261.63, rate, (int) rate, 0.5f), rate));
    // Removed before recording starts, so no message of this take can reach the list.
    panel.onStatus = nullptr;
    click (buttons().record);
    processBlocks (40, true);
    click (buttons().record);
    processBlocks (40, false);
    // Waits for the file alone and does not poll, which leaves the finished take for the poll
    // below to pick up while no handler is set.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return vaultWavs().size() == 1; }, 10000));
    runMessageLoop (200);
    panel.pollVaultState (processor.takeSnapshot());

    panel.onStatus = [this] (const juce::String& text) { statuses.add (text); };
    // Had the earlier poll left the take pending, it would be announced now, late.
    panel.pollVaultState (processor.takeSnapshot());
    EXPECT_TRUE (statuses.isEmpty()) << statuses.joinIntoString (" | ");
    processor.releaseResources();
}

TEST_F (VaultPanel, printingNamesWhatItWrote)
{
    // With nothing loaded, each print button refuses with its own message instead of staying
    // silent.
    click (buttons().printToken);
    click (buttons().printKit);
    EXPECT_EQ (statuses, juce::StringArray ("No sample loaded.", "No sample loaded."));

    ASSERT_TRUE (loadAudio (processor, folder, "KICK.wav", makeSine (261.63, rate, (int) rate / 2, 0.5f), rate));
    statuses.clear();
    click (buttons().printToken);
    click (buttons().printKit);
    ASSERT_EQ (statuses.size(), 2);
    // The loaded file name holds no note, so the C3 is added by the print. No message loop runs
    // first: the print is done when the click returns.
    EXPECT_EQ (statuses[0], "PRINTED / KICK C3.WAV");
    EXPECT_TRUE (getVaultDirectory().getChildFile ("KICK C3.wav").existsAsFile());
    // Only the two ends of the kit's text are checked, which leaves the scale and root in its name
    // open.
    EXPECT_TRUE (statuses[1].startsWith ("KIT PRINTED / KICK")) << statuses[1];
    EXPECT_TRUE (statuses[1].endsWith (" / 8 PADS")) << statuses[1];
}

TEST_F (VaultPanel, openVaultShowsTheVaultFolderMadeFirst)
{
    // A Vault folder that does not exist yet: the file browser would show its parent instead.
    const auto vault = folder.file ("Music/Velmira/Quorvel Vault");
    // Hides the fixture's setting until the test ends. Panel and processor already exist, so the
    // folder must be looked up at the click and not kept from construction.
    const ScopedEnvironment vaultDir ("QUORVEL_VAULT_DIR", vault.getFullPathName());
    ASSERT_FALSE (vault.exists());

    juce::Array<juce::File> shown;
    bool existedWhenShown = false;
    panel.setFolderRevealer ([&] (const juce::File& revealed) {
        shown.add (revealed);
        // Noted inside the callback, because a check after the click could not tell whether the
        // folder was made before or after it was shown.
        existedWhenShown = revealed.isDirectory();
    });

    click (buttons().openVault);
    ASSERT_EQ (shown.size(), 1);
    EXPECT_EQ (shown[0], vault);
    EXPECT_TRUE (existedWhenShown);
    EXPECT_TRUE (statuses.isEmpty()) << statuses.joinIntoString (" | ");
}

TEST_F (VaultPanel, theVaultButtonsSitInTheirPlaces)
{
    EXPECT_EQ (buttons().record.getComponentID(), "vaultRecord");
    EXPECT_EQ (buttons().printToken.getComponentID(), "vaultPrintToken");
    EXPECT_EQ (buttons().printKit.getComponentID(), "vaultPrintKit");

    // Both rows span x 11 to 300 with gaps of 2. Three buttons of 95 fill the first; in the second
    // the last is 73 wide, not 70, to reach the same edge. The second row starts at 126 + 28 + 2 =
    // 156.
    const std::pair<juce::TextButton*, juce::Rectangle<int>> places[] = {
        { &buttons().record, { 11, 126, 95, 28 } },     { &buttons().printToken, { 108, 126, 95, 28 } },
        { &buttons().printKit, { 205, 126, 95, 28 } },  { &buttons().stereo, { 11, 156, 70, 24 } },
        { &buttons().bits, { 83, 156, 70, 24 } },       { &buttons().kitScale, { 155, 156, 70, 24 } },
        { &buttons().openVault, { 227, 156, 73, 24 } },
    };
    for (const auto& [button, bounds] : places)
    {
        EXPECT_EQ (button->getBounds(), bounds) << button->getButtonText();
        EXPECT_TRUE (button->isVisible());
        // Bounds are relative to the parent, so the numbers above mean something only if that
        // parent is the panel.
        EXPECT_EQ (button->getParentComponent(), &panel);
    }
}
