// The panel's Vault controls: recording a take of what the plug-in plays, printing the sample as
// a token or a kit, and the format the Vault writes in.
#include "editor/panels/LibraryPanel.h"

#include "processor/ProcessorSnapshot.h"
#include "editor/panels/VaultTexts.h"
#include "processor/QuorvelProcessor.h"

namespace qv
{
namespace
{
// Armed counts as rolling too, so a click in either state asks for a stop instead of starting
// another take, and the button shows the clock in both.
bool isRolling (int recorderState) noexcept
{
    return recorderState == VaultRecorder::armed || recorderState == VaultRecorder::recording;
}

// Compared first because pollVaultState passes the clock text on each poll while it changes only
// once a second; an equal text leaves the button untouched.
void setTextIfChanged (juce::TextButton& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

/** Shows the Vault folder, creating it first: JUCE's reveal of a missing folder shows its parent. */
void openVaultFolder (const LibraryPanel::FolderRevealer& reveal)
{
    const auto folder = getVaultDirectory();
    folder.createDirectory();
    reveal (folder);
}
} // namespace

void LibraryPanel::addVaultButtons()
{
    auto& b = vaultButtons;
    for (auto* button : { &b.record, &b.printToken, &b.printKit, &b.stereo, &b.bits, &b.kitScale, &b.openVault })
        addAndMakeVisible (*button);

    b.record.setComponentID ("vaultRecord");
    b.printToken.setComponentID ("vaultPrintToken");
    b.printKit.setComponentID ("vaultPrintKit");

    b.record.onClick = [this] { toggleTake(); };
    b.printToken.onClick = [this] { printToken(); };
    b.printKit.onClick = [this] { printKit(); };
    b.stereo.onClick = [this] { switchChannels(); };
    b.bits.onClick = [this] { switchBits(); };
    b.kitScale.onClick = [this] { stepKitScale(); };
    // revealFolder is read at the click, so a revealer set after this call is the one used.
    b.openVault.onClick = [this] { openVaultFolder (revealFolder); };
}

// Each removeFromLeft shrinks its row, so the calls run in left-to-right order. The last button
// takes whatever remains and absorbs the integer division: a row 200 wide gives slots of 66, 66
// and 68. The 1-pixel reduction leaves 2 pixels between neighbours.
void LibraryPanel::layOutVaultButtons (juce::Rectangle<int> rowOfThree, juce::Rectangle<int> rowOfFour)
{
    auto& b = vaultButtons;
    const int third = rowOfThree.getWidth() / 3;
    b.record.setBounds (rowOfThree.removeFromLeft (third).reduced (1));
    b.printToken.setBounds (rowOfThree.removeFromLeft (third).reduced (1));
    b.printKit.setBounds (rowOfThree.reduced (1));

    const int quarter = rowOfFour.getWidth() / 4;
    b.stereo.setBounds (rowOfFour.removeFromLeft (quarter).reduced (1));
    b.bits.setBounds (rowOfFour.removeFromLeft (quarter).reduced (1));
    b.kitScale.setBounds (rowOfFour.removeFromLeft (quarter).reduced (1));
    b.openVault.setBounds (rowOfFour.reduced (1));
}

void LibraryPanel::updateVaultButtons()
{
    showVaultButtons (processor.takeSnapshot().vaultState);
}

// The settings are read back from the processor on each call, so a changed setting must be stored
// there before the buttons are updated.
void LibraryPanel::showVaultButtons (int recorderState)
{
    const auto settings = processor.getVaultSettings();
    setTextIfChanged (vaultButtons.stereo, vault::channelsText (settings.stereo));
    setTextIfChanged (vaultButtons.bits, vault::bitsText (settings.bits));
    setTextIfChanged (vaultButtons.kitScale, vault::kitScaleName (settings.kitScale));

    // While a take rolls the text is the clock's.
    const bool rolling = isRolling (recorderState);
    // The toggle state also remembers, for pollVaultState, that a take was rolling. It is set
    // without a notification, since a notifying change counts as a click and would reach
    // toggleTake.
    vaultButtons.record.setToggleState (rolling, juce::dontSendNotification);
    if (! rolling)
        setTextIfChanged (vaultButtons.record, vault::recordText);
}

void LibraryPanel::pollVaultState (const ProcessorSnapshot& view)
{
    if (isRolling (view.vaultState))
    {
        setTextIfChanged (vaultButtons.record, vault::clockText (view.vaultSeconds));
        vaultButtons.record.setToggleState (true, juce::dontSendNotification);
    }
    else if (vaultButtons.record.getToggleState())
    {
        // Reached on the first poll after a take has ended: it restores the record text and clears
        // the toggle, so later polls skip this branch.
        showVaultButtons (view.vaultState);
    }

    // Taken even when nobody listens, so that an old take is not announced later. A take cut short
    // is never announced as vaulted.
    const auto filed = processor.takePendingMessage();
    if (filed.cutShort)
        reportError (vault::cutShort);
    else if (filed.path.isNotEmpty())
        report (vault::vaulted (filed.path));
}

void LibraryPanel::toggleTake()
{
    // A fresh snapshot decides, not the button's toggle state, which can lag behind the recorder
    // until the next poll.
    if (isRolling (processor.takeSnapshot().vaultState))
    {
        // The recorder fades out and ends the take itself; the clock runs until it has.
        processor.requestVaultStop();
        report (vault::takeStopped);
        return;
    }

    const auto error = processor.startVaultTake();
    report (error.isNotEmpty() ? error : juce::String (vault::rolling));
    // Runs after a failed start as well: the button follows the recorder's state, so it shows a
    // take only if one is armed or recording.
    updateVaultButtons();
}

void LibraryPanel::printToken()
{
    juce::String path;
    // The path is filled through the pointer and read only on success; a failure shows the
    // processor's own message instead.
    const auto result = processor.printToken (&path);
    report (result.failed() ? result.getErrorMessage() : vault::printed (path));
}

void LibraryPanel::printKit()
{
    juce::String path;
    const auto result = processor.printKit (&path);
    report (result.failed() ? result.getErrorMessage() : vault::kitPrinted (path));
}

// Copies all the settings, changes one and writes the whole set back, so the bit depth and kit
// scale survive. switchBits and stepKitScale work the same way.
void LibraryPanel::switchChannels()
{
    auto settings = processor.getVaultSettings();
    settings.stereo = ! settings.stereo;
    processor.setVaultSettings (settings);
    updateVaultButtons();
    report (vault::channelsSwitched (settings.stereo));
}

void LibraryPanel::switchBits()
{
    auto settings = processor.getVaultSettings();
    // Any depth below 24 goes up to 24, and 24 or more goes down to 16, so repeated clicks
    // alternate between the two.
    settings.bits = settings.bits < 24 ? 24 : 16;
    processor.setVaultSettings (settings);
    updateVaultButtons();
    report (vault::bitsSwitched (settings.bits));
}

void LibraryPanel::stepKitScale()
{
    auto settings = processor.getVaultSettings();
    // Steps 0, 1, 2 and back to 0, since (2 + 1) % 3 is 0: the button reads MINOR, MAJOR,
    // CHROMATIC, then MINOR again.
    settings.kitScale = (settings.kitScale + 1) % 3;
    processor.setVaultSettings (settings);
    updateVaultButtons();
    report (vault::kitScaleSwitched (settings.kitScale));
}

void LibraryPanel::report (const juce::String& text)
{
    if (onStatus != nullptr)
        onStatus (text);
}

// Errors go to their own callback and not to onStatus as well; with no callback set the text is
// dropped.
void LibraryPanel::reportError (const juce::String& text)
{
    if (onErrorStatus != nullptr)
        onErrorStatus (text);
}
} // namespace qv
