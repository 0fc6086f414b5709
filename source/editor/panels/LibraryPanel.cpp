/*
 * Shows the sample library as a clickable list and turns clicks and buttons into commands on the
 * processor's library store. Commands that change the store call rebuildRows, which reads it again
 * into the rows that the list box draws through the model methods. Removing and clearing share one
 * confirmation state: a first click arms it and starts the timer, and a second click acts, unless
 * expireLateConfirmation has reset it. Results leave as texts through the onStatus callback. The
 * rows may be replaced during a command, so no reference into them should be kept across one.
 */
#include "editor/panels/LibraryPanel.h"

#include "processor/ProcessorSnapshot.h"
#include "editor/panels/LibraryTexts.h"
#include "editor/look/Colours.h"
#include "editor/look/Fonts.h"
#include "processor/QuorvelProcessor.h"

namespace qv
{
namespace
{
constexpr int rowHeight = 24;

void placeInCell (juce::Component& component, juce::Rectangle<int> cell)
{
    // One unit off each side leaves a gap of two between neighbouring cells.
    component.setBounds (cell.reduced (1));
}

/** Three cells from the left: a third, a third and the rest. */
void placeInThirds (juce::Rectangle<int> row, juce::Component& a, juce::Component& b, juce::Component& c)
{
    // The last cell takes the remainder of the division: a row 200 wide gives 66, 66 and 68.
    const int third = row.getWidth() / 3;
    placeInCell (a, row.removeFromLeft (third));
    placeInCell (b, row.removeFromLeft (third));
    placeInCell (c, row);
}
} // namespace

LibraryPanel::LibraryPanel (QuorvelProcessor& processorToUse) : processor (processorToUse)
{
    setupLabels();

    listBox.setModel (this);
    listBox.setRowHeight (rowHeight);
    listBox.setColour (juce::ListBox::backgroundColourId, colours::withAlpha (colours::background, (juce::uint8) 209));

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &importButton, &collectButton, &rescanButton,
                                                                 &favoriteButton, &clearButton, &listBox, &countLabel })
        addAndMakeVisible (*child);

    setupButtons();
    rebuildRows();
    addVaultButtons();
    updateVaultButtons();
}

LibraryPanel::~LibraryPanel()
{
    // Members are destroyed in reverse order, so the rows go before the list box. Detaching first
    // keeps the list from asking a model whose rows are gone.
    listBox.setModel (nullptr);
}

void LibraryPanel::setupLabels()
{
    titleLabel.setText ("GAME SELECT / LIBRARY", juce::dontSendNotification);
    titleLabel.setFont (makeFont (15.0f, true));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (colours::amber));

    countLabel.setFont (makeFont (11.0f, false));
    countLabel.setColour (juce::Label::textColourId, juce::Colour (colours::lightGrey));
}

void LibraryPanel::setupButtons()
{
    collectButton.onClick = [this] { collectSample(); };
    clearButton.onClick = [this] { clickClear(); };
    importButton.onClick = [this] { importFolder(); };
    rescanButton.onClick = [this] { rescan(); };
    favoriteButton.onClick = [this] { toggleFavourite(); };
}

FileBackedLibraryStore& LibraryPanel::store()
{
    return processor.getLibraryStore();
}

juce::String LibraryPanel::audioWildcard()
{
    return processor.getAudioFormats().getWildcardForAllFormats();
}

void LibraryPanel::status (const juce::String& text)
{
    // The callback is optional: without one the text is dropped and the command still runs.
    if (onStatus != nullptr)
        onStatus (text);
}

// --- Drawing and layout ------------------------------------------------------------------------

void LibraryPanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xF2050A11));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    g.setColour (colours::withAlpha (colours::amber, (juce::uint8) 184));
    g.drawRoundedRectangle (getLocalBounds().reduced (1).toFloat(), 8.0f, 1.5f);
}

void LibraryPanel::resized()
{
    auto area = getLocalBounds().reduced (10);

    titleLabel.setBounds (area.removeFromTop (25));
    placeInCell (importButton, area.removeFromTop (30));
    placeInCell (collectButton, area.removeFromTop (30));
    placeInThirds (area.removeFromTop (30), rescanButton, favoriteButton, clearButton);

    // Taken in a statement of its own, because C++ does not fix the order in which arguments are
    // evaluated: two removeFromTop calls in one argument list could swap the rows.
    const auto rowOfThree = area.removeFromTop (30);
    layOutVaultButtons (rowOfThree, area.removeFromTop (26));

    // The count takes its strip before the list gets what is left. In a panel 500 high, the
    // margins take 20, the rows above 171, the count 20 and the trims 10, which leaves the list
    // 279.
    countLabel.setBounds (area.removeFromBottom (20));
    listBox.setBounds (area.withTrimmedTop (5).withTrimmedBottom (5));
}

void LibraryPanel::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A wheel turn that reaches the panel itself, such as one over its margins, still scrolls the
    // list.
    listBox.mouseWheelMove (event, wheel);
}

// --- The rows ----------------------------------------------------------------------------------

void LibraryPanel::rebuildRows()
{
    rows = groups.buildRows (LibraryGroups::fromStore (store()));

    // updateContent makes the list ask for the new number of rows, and the repaint covers rows
    // whose content changed while their number stayed the same.
    listBox.updateContent();
    listBox.repaint();
    // The number comes from the store, since rows also holds the group headers.
    countLabel.setText (juce::String (store().getNumSamples()) + " WAVE(S) LOADED", juce::dontSendNotification);
}

int LibraryPanel::getNumRows()
{
    return rows.size();
}

void LibraryPanel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // A list box may ask for a row past the end, and getReference needs a valid index.
    if (! juce::isPositiveAndBelow (rowNumber, rows.size()))
        return;

    const auto& row = rows.getReference (rowNumber);
    const juce::Rectangle<int> textArea (6, 0, width - 12, height);

    const auto drawText = [&] (const juce::String& text, juce::uint32 colour, bool bold) {
        g.setColour (juce::Colour (colour));
        g.setFont (makeFont (12.0f, bold));
        g.drawText (text, textArea, juce::Justification::centredLeft, true);
    };

    // Headers return before the selection is drawn, so a selected header looks like any other.
    if (row.isHeader)
    {
        drawText (groups.headerText (row.label), colours::cyan, true);
        return;
    }

    if (rowIsSelected)
    {
        g.setColour (colours::withAlpha (colours::cyan, (juce::uint8) 56));
        g.fillRect (0, 0, width, height);
    }

    // The red is translucent and goes over the selection's fill. The first test keeps a row from
    // matching while no removal is pending.
    if (confirm.pendingRemovePath.isNotEmpty() && confirm.pendingRemovePath == row.entry.path)
    {
        g.setColour (colours::withAlpha (0xFFFF0000, (juce::uint8) 89));
        g.fillRect (0, 0, width, height);
        drawText ("REMOVE? RIGHT-CLICK AGAIN", colours::orangeRed, true);
        return;
    }

    const bool favourite = row.entry.metadata.favorite;
    drawText (LibraryGroups::sampleText (row.entry), favourite ? colours::amber : colours::white, favourite);
}

void LibraryPanel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    expireLateConfirmation();

    // A copy: both handlers may rebuild the rows.
    const auto clicked = rows[row];
    if (event.mods.isRightButtonDown())
        rightClickRow (clicked);
    else
        leftClickRow (clicked);
}

// The first right-click on a sample arms its removal, and a second on the same path carries it
// out. A right-click on another sample moves the arming there and restarts the window, while one
// on a header changes nothing.
void LibraryPanel::rightClickRow (const LibraryRow& row)
{
    if (row.isHeader)
        return;

    if (row.entry.path == confirm.pendingRemovePath)
    {
        // The result is kept until the prompt is reset and the rows are rebuilt. A failed removal
        // therefore also disarms, and trying again takes two clicks.
        const auto removed = store().removeSample (row.entry.path);
        resetPendingConfirm();
        rebuildRows();
        status (removed.failed() ? removed.getErrorMessage() : library::removed);
        return;
    }

    confirm.pendingRemovePath = row.entry.path;
    startConfirmWindow();
    listBox.repaint();
    status (library::confirmRemove (row.entry.name));
}

// A left click anywhere on a row calls off a pending removal, and the reset then disarms the clear
// button too. With only the clear button armed, it stays armed.
void LibraryPanel::leftClickRow (const LibraryRow& row)
{
    if (confirm.pendingRemovePath.isNotEmpty())
    {
        resetPendingConfirm();
        listBox.repaint();
    }

    if (row.isHeader)
    {
        groups.toggle (row.label);
        rebuildRows();
    }
}

void LibraryPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    const auto& clicked = rows.getReference (row);
    // A missing sample's row ignores the double-click, so the editor is not asked to open its
    // path.
    if (! clicked.isHeader && ! clicked.entry.missing && onLoad != nullptr)
        onLoad (juce::File (clicked.entry.path));
}

// --- The confirmation window -------------------------------------------------------------------

void LibraryPanel::startConfirmWindow()
{
    // The time stamp decides whether a click still confirms. The timer is there to take the prompt
    // down when no click follows.
    confirm.pendingSinceMs = clock();
    startTimer (confirmTickMs);
}

void LibraryPanel::timerCallback()
{
    expireLateConfirmation();
}

// Also run before each click, so that a click after the window has closed never confirms, even
// when the timer has not ticked since.
void LibraryPanel::expireLateConfirmation()
{
    // A reset leaves the old time stamp in place, so it means something only while one of the two
    // actions is armed.
    const bool armed = confirm.clearArmed || confirm.pendingRemovePath.isNotEmpty();
    // A click exactly 4000 ms after arming still confirms, and one at 4001 does not. With ticks of
    // 250 ms the prompt may stay visible slightly longer than that.
    if (armed && clock() - confirm.pendingSinceMs > confirmWindowMs)
    {
        resetPendingConfirm();
        listBox.repaint();
    }
}

// Ends both confirmations at once, whether they were carried out, called off or timed out. It does
// not redraw the list, so each caller repaints it or rebuilds the rows afterwards.
void LibraryPanel::resetPendingConfirm()
{
    confirm.pendingRemovePath.clear();
    confirm.clearArmed = false;
    if (clearButton.getButtonText() != "CLEAR")
        clearButton.setButtonText ("CLEAR");
    clearButton.setToggleState (false, juce::dontSendNotification);
    stopTimer();
}

// --- The buttons -------------------------------------------------------------------------------

void LibraryPanel::collectSample()
{
    juce::String collectedPath;
    const auto result = processor.collectSample (&collectedPath);
    // The editor is told first, so that the command's text comes after anything the editor writes
    // in response.
    if (onSampleReplaced != nullptr)
        onSampleReplaced();

    if (result.failed())
        status (result.getErrorMessage());
    else
        status (library::banked (collectedPath));

    rebuildRows();
}

void LibraryPanel::clickClear()
{
    // Button clicks do not pass through listBoxItemClicked, so the check is repeated here: a click
    // 5000 ms after arming arms again instead of clearing.
    expireLateConfirmation();

    if (confirm.clearArmed)
    {
        const auto cleared = store().clearLibrary();
        resetPendingConfirm();
        rebuildRows();
        status (cleared.failed() ? cleared.getErrorMessage() : library::cleared);
        return;
    }

    confirm.clearArmed = true;
    clearButton.setButtonText ("SURE?");
    clearButton.setToggleState (true, juce::dontSendNotification);
    startConfirmWindow();
    status (library::confirmClear);
}

void LibraryPanel::importFolder()
{
    const FileChooserRequest request { "Import sample folder",
                                       {},
                                       {},
                                       juce::FileBrowserComponent::openMode
                                           | juce::FileBrowserComponent::canSelectDirectories };
    importChooser.launch (request, [this] (const juce::File& folder) { importChosenFolder (folder); });
}

void LibraryPanel::importChosenFolder (const juce::File& folder)
{
    // An answer that is not an existing folder changes nothing and writes no text.
    if (! folder.isDirectory())
        return;

    const auto result = store().importFolder (folder, audioWildcard());
    status (result.failed() ? result.getErrorMessage() : juce::String (library::imported));
    rebuildRows();
}

void LibraryPanel::rescan()
{
    // The wildcard is built from the processor's audio formats, as for an import, so both look for
    // the same kinds of file.
    const auto rescanned = store().rescan (audioWildcard());
    rebuildRows();
    status (rescanned.failed() ? rescanned.getErrorMessage() : library::rescanned);
}

void LibraryPanel::toggleFavourite()
{
    // The sample meant is the one loaded in the processor, not the row selected in the list. With
    // none loaded the click does nothing.
    const auto path = processor.takeSnapshot().samplePath;
    if (path.isEmpty())
        return;

    const auto saved = store().load (path);
    // A sample without a stored entry counts as not yet a favourite, so its first click asks for
    // true. A stored favourite gives false.
    const bool favourite = ! (saved.has_value() && saved->favorite);
    const auto set = store().setFavourite (path, favourite);
    rebuildRows();
    // Success writes no text, as the rebuilt row shows it by its colour and weight.
    if (set.failed())
        status (set.getErrorMessage());
}
} // namespace qv
