/*
 * Builds, paints and lays out a tray of knobs and switches, and runs three ways of getting back a
 * missing sample. The constructor makes the knobs and switches from the two static tables, and
 * resized places them from the same tables. A click on a service button passes a check made in
 * setupMissingFileService, then opens a dialog or searches the library directly. Whatever comes
 * back goes through showRecovery to the status lines, which the drawer refers to but does not own.
 */
#include "editor/panels/GruskDrawer.h"

#include "editor/MissingSampleService.h"
#include "editor/look/CabinetStyle.h"
#include "editor/look/ClippedDrawing.h"

namespace qv
{
static_assert (switchTextsComplete (GruskDrawer::switchTable), "a switch row without its segment texts");

GruskDrawer::GruskDrawer (QuorvelProcessor& processorToUse, StatusLines& lines)
    : processor (processorToUse),
      statusLines (lines),
      knobs (makeKnobs (processorToUse, knobTable)),
      switches (makeSwitches (processorToUse, switchTable)),
      coreMedallion (processorToUse)
{
    for (auto& knob : knobs)
        addAndMakeVisible (knob);
    for (auto& segmentSwitch : switches)
        addAndMakeVisible (segmentSwitch);
    addAndMakeVisible (coreMedallion);

    for (auto* button : { &locateFileButton, &locateFolderButton, &searchLibraryButton })
    {
        styleCabinetButton (*button);
        addAndMakeVisible (*button);
    }
    setupMissingFileService();
}

void GruskDrawer::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    // The medallion and the switches repaint inside the tray, away from its edges and texts. The
    // tray's face is opaque: where it covers all that is repainted, nothing beneath it shows.
    const juce::Rectangle<float> face (4.0f, 4.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 8.0f));
    // For a tray 1000 by 300 the face spans 4 to 996 by 4 to 296, less the corner size of 8 on
    // each side: a repaint within 12 to 988 by 12 to 288 skips the rim.
    if (! clipped::coversRepaint (g, face, 8.0f))
    {
        g.setColour (juce::Colour (0xFA080D13));
        clipped::fillRoundedRectangle (g, { 0.0f, 0.0f, w, h }, 10.0f);
    }
    g.setColour (juce::Colour (0xFF131A20));
    clipped::fillRoundedRectangle (g, face, 8.0f);

    g.setColour (juce::Colour (colours::amber));
    const juce::Rectangle<float> outline (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f));
    // The inset is the corner radius plus the line's thickness, so a repaint that passes this test
    // holds no pixel of the stroke.
    if (! clipped::coversRepaint (g, outline, 9.0f + 1.5f))
        g.drawRoundedRectangle (outline, 9.0f, 1.5f);

    // All three texts share this font and the amber set for the outline, so a colour change in
    // between would tint them.
    g.setFont (makeFont (16.0f, true));
    if (clipped::reaches (g, { 20.0f, 7.0f, 230.0f, 42.0f }))
        g.drawFittedText ("MISSING FILE\nSERVICE", 20, 7, 230, 42, juce::Justification::centred, 2, 0.0f);
    // The header ends at w - 240, twelve units before the title on the right begins.
    if (const juce::Rectangle<float> header (260.0f, 8.0f, w - 500.0f, 24.0f); clipped::reaches (g, header))
        g.drawText ("GRUSK 9.31 CHARACTER MODULE", header, juce::Justification::centredLeft, true);
    if (const juce::Rectangle<float> title (w - 228.0f, 8.0f, 205.0f, 24.0f); clipped::reaches (g, title))
        g.drawText ("CHARACTER", title, juce::Justification::centred, true);

    // The rule runs from 260 to w - 188, which at a width of 1000 is 552 units. At 448 or less
    // nothing would be left, so it is dropped.
    if (w - 188.0f > 260.0f)
    {
        g.setColour (colours::withAlpha (colours::cyan, 0.45f));
        g.fillRect (260.0f, 35.0f, w - 188.0f - 260.0f, 1.0f);
    }
}

void GruskDrawer::resized()
{
    placeControls (knobs, knobTable);
    placeControls (switches, switchTable);
    coreMedallion.setBounds (design::coreMedallion.toRectangle());
    locateFileButton.setBounds (design::locateFile.toRectangle());
    locateFolderButton.setBounds (design::locateFolder.toRectangle());
    searchLibraryButton.setBounds (design::searchLibrary.toRectangle());
}

// --- The missing-file service ------------------------------------------------------------------
// Each button first asks whether a sample is missing at all; the dialogs' answers ask again, since
// the sample may have come back while a dialog was open.

void GruskDrawer::setupMissingFileService()
{
    // The check runs at each click, not at set-up. The inner lambda copies the member pointer,
    // since it outlives this function as a button's onClick.
    const auto whenMissing = [this] (void (GruskDrawer::*action)()) {
        return [this, action] {
            if (missing::isSampleMissing (processor))
                (this->*action)();
            else
                statusLines.write (missing::standby, false);
        };
    };

    locateFileButton.onClick = whenMissing (&GruskDrawer::locateMissingFile);
    locateFolderButton.onClick = whenMissing (&GruskDrawer::locateMissingFolder);
    searchLibraryButton.onClick = whenMissing (&GruskDrawer::searchLibraryForMissing);
}

void GruskDrawer::locateMissingFile()
{
    // The answer arrives through the callback, which uses this drawer and so must not run once the
    // drawer is destroyed.
    chooser.launch (missing::locateFileRequest (processor),
                    [this] (const juce::File& file) { showRecovery (missing::recoverFromFile (processor, file)); });
}

void GruskDrawer::locateMissingFolder()
{
    chooser.launch (missing::locateFolderRequest(),
                    [this] (const juce::File& folder) { showRecovery (missing::recoverFromFolder (processor, folder)); });
}

void GruskDrawer::searchLibraryForMissing()
{
    // No dialog comes between the check and the search, so the outcome is shown within the same
    // click.
    showRecovery (missing::searchLibrary (processor));
}

void GruskDrawer::showRecovery (const std::optional<status::Line>& line)
{
    // An empty outcome leaves the status lines as they are.
    if (line.has_value())
        statusLines.report (*line);
}
} // namespace qv
