#pragma once

#include "editor/FileChooserSlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qv
{
class QuorvelProcessor;

/** The cabinet's view of the shared sample library and the Vault's controls, in its amber frame. */
class LibraryPanel : public juce::Component
{
public:
    /** Asks the editor to load a file. */
    std::function<void (const juce::File&)> onLoad;
    /** A text for the editor's status line. */
    std::function<void (const juce::String&)> onStatus;

    explicit LibraryPanel (QuorvelProcessor& processor);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Brings the list up to the library's contents; the panel lists no rows yet. */
    void rebuildRows() {}

    /** Replaces the panel's folder dialog (tests answer with folders of their own). */
    void setFileChooserLauncher (const FileChooserSlot::Launcher& launcher) { importChooser.setLauncher (launcher); }

    // The Vault's controls: recording takes, printing tokens and kits, the output format.
    struct VaultButtons
    {
        juce::TextButton record { "VAULT REC" };
        juce::TextButton printToken { "PRINT TOKEN" };
        juce::TextButton printKit { "PRINT KIT" };
        juce::TextButton stereo { "STEREO" };
        juce::TextButton bits { "16 BIT" };
        juce::TextButton kitScale { "MINOR" };
        juce::TextButton openVault { "OPEN VAULT" };
    };

    /** The format buttons show the Vault settings, and "VAULT REC" is lit while a take is armed or
        recording (its clock is pollVaultState's) and reads "VAULT REC" otherwise. */
    void updateVaultButtons();
    /** Follows the Vault recorder on every editor tick: the record button's clock while a take
        rolls, its reset once the take has ended, and one "VAULTED / " text per take filed. */
    void pollVaultState();
    VaultButtons& getVaultButtons() noexcept { return vaultButtons; }

private:
    void addVaultButtons();
    /** The row of three and the row of four, in that order. */
    void layOutVaultButtons (juce::Rectangle<int> rowOfThree, juce::Rectangle<int> rowOfFour);
    void toggleTake();
    void printToken();
    void printKit();
    void switchChannels();
    void switchBits();
    void stepKitScale();
    void report (const juce::String& text);

    VaultButtons vaultButtons;

    QuorvelProcessor& processor;
    FileChooserSlot importChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPanel)
};
} // namespace qv
