#pragma once

#include "editor/FileChooserSlot.h"
#include "editor/panels/LibraryRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qv
{
class QuorvelProcessor;
struct ProcessorSnapshot;

/** The cabinet's view of the shared sample library and the Vault's controls, in its amber frame:
    the grouped list, the library's buttons and the sample count. Removing a sample and clearing
    the library each take a second click within four seconds; neither touches the files on disk.
    Message thread. */
class LibraryPanel : public juce::Component,
                     public juce::ListBoxModel,
                     private juce::Timer
{
public:
    /** The window between an arming click and its confirming one. */
    static constexpr juce::int64 confirmWindowMs = 4000;
    static constexpr int confirmTickMs = 250;

    explicit LibraryPanel (QuorvelProcessor& processor);
    ~LibraryPanel() override;

    /** Asks the editor to load a sample (a double-click on a sample that is not missing). */
    std::function<void (const juce::File&)> onLoad;
    /** Hands the editor a text for its status line. */
    std::function<void (const juce::String&)> onStatus;
    /** Hands the editor a text for its status line in the error colour: news that something the
        user asked for did not happen as asked. */
    std::function<void (const juce::String&)> onErrorStatus;
    /** Tells the editor that a command of the panel replaced the loaded sample (collecting loads
        the collected copy); the command's text follows. */
    std::function<void()> onSampleReplaced;

    // juce::Component
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;

    /** Re-reads the library into the rows, and refreshes the list and the count. */
    void rebuildRows();

    /** Replaces the panel's folder dialog (tests answer with folders of their own). */
    void setFileChooserLauncher (const FileChooserSlot::Launcher& launcher) { importChooser.setLauncher (launcher); }
    /** Shows a folder in the system's file browser ("OPEN VAULT"). */
    using FolderRevealer = std::function<void (const juce::File&)>;
    /** Replaces the file browser (tests see which folder would be shown, and whether it exists). */
    void setFolderRevealer (FolderRevealer newRevealer) { revealFolder = std::move (newRevealer); }
    /** Replaces the clock the confirmations are timed by (milliseconds since 1970). */
    void setClock (std::function<juce::int64()> newClock) { clock = std::move (newClock); }

    const juce::Array<LibraryRow>& getRows() const noexcept { return rows; }
    juce::ListBox& getListBox() noexcept { return listBox; }
    juce::String getCountText() const { return countLabel.getText(); }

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
    /** Follows the Vault recorder on every editor tick, by the tick's look at the processor: the
        record button's clock while a take rolls, its reset once the take has ended, and one
        "VAULTED / " text per take filed. */
    void pollVaultState (const ProcessorSnapshot& view);
    VaultButtons& getVaultButtons() noexcept { return vaultButtons; }

private:
    /** The two destructive actions waiting for their second click; one time stamp serves both. */
    struct Confirmations
    {
        juce::String pendingRemovePath;
        bool clearArmed = false;
        juce::int64 pendingSinceMs = 0;
    };

    void timerCallback() override;

    void addVaultButtons();
    void showVaultButtons (int recorderState);
    /** The row of three and the row of four, in that order. */
    void layOutVaultButtons (juce::Rectangle<int> rowOfThree, juce::Rectangle<int> rowOfFour);
    void toggleTake();
    void printToken();
    void printKit();
    void switchChannels();
    void switchBits();
    void stepKitScale();
    void report (const juce::String& text);
    void reportError (const juce::String& text);

    void setupLabels();
    void setupButtons();
    void status (const juce::String& text);
    void resetPendingConfirm();
    void startConfirmWindow();
    void expireLateConfirmation();

    void rightClickRow (const LibraryRow& row);
    void leftClickRow (const LibraryRow& row);

    void collectSample();
    void clickClear();
    void importFolder();
    void importChosenFolder (const juce::File& folder);
    void rescan();
    void toggleFavourite();

    FileBackedLibraryStore& store();
    juce::String audioWildcard();

    QuorvelProcessor& processor;
    juce::TextButton importButton { "IMPORT FOLDER" };
    juce::TextButton collectButton { "COLLECT SAMPLE" };
    juce::TextButton rescanButton { "RESCAN" };
    juce::TextButton favoriteButton { "FAVORITE" };
    juce::TextButton clearButton { "CLEAR" };
    juce::Label titleLabel, countLabel;
    juce::ListBox listBox;
    juce::Array<LibraryRow> rows;
    LibraryGroups groups;
    VaultButtons vaultButtons;
    FileChooserSlot importChooser;
    Confirmations confirm;
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };
    FolderRevealer revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPanel)
};
} // namespace qv
