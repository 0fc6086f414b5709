#include "editor/panels/LibraryPanel.h"

#include "editor/look/Colours.h"

namespace qv
{
LibraryPanel::LibraryPanel (QuorvelProcessor& processorToUse) : processor (processorToUse)
{
    addVaultButtons();
    updateVaultButtons();
}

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
    area.removeFromTop (25 + 30 + 30 + 30);   // the title and the library's three button rows
    const auto rowOfThree = area.removeFromTop (30);
    layOutVaultButtons (rowOfThree, area.removeFromTop (26));
}
} // namespace qv
