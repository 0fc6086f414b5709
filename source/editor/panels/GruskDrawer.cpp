/*
 * Paints the drawer's tray and its header: two nested dark faces, an amber frame, three titles and
 * a thin cyan rule. Positions are fixed from the left or counted back from the right edge, so the
 * middle part stretches with the width.
 */
#include "editor/panels/GruskDrawer.h"

#include "editor/look/Colours.h"
#include "editor/look/Fonts.h"

namespace qv
{
void GruskDrawer::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.setColour (juce::Colour (0xFA080D13));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (juce::Colour (0xFF131A20));
    g.fillRoundedRectangle (4.0f, 4.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 8.0f), 8.0f);

    // Stays the current colour for the three titles as well.
    g.setColour (juce::Colour (colours::amber));
    g.drawRoundedRectangle (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f), 9.0f, 1.5f);

    g.setFont (makeFont (16.0f, true));
    g.drawFittedText ("MISSING FILE\nSERVICE", 20, 7, 230, 42, juce::Justification::centred, 2, 0.0f);
    // Ends at w - 240, which leaves 12 pixels before the right-hand title.
    g.drawText ("GRUSK 9.31 CHARACTER MODULE", juce::Rectangle<float> (260.0f, 8.0f, w - 500.0f, 24.0f),
                juce::Justification::centredLeft, true);
    g.drawText ("CHARACTER", juce::Rectangle<float> (w - 228.0f, 8.0f, 205.0f, 24.0f), juce::Justification::centred, true);

    // The rule needs a width above 448; at 800 it runs from 260 to 612.
    if (w - 188.0f > 260.0f)
    {
        g.setColour (colours::withAlpha (colours::cyan, 0.45f));
        g.fillRect (260.0f, 35.0f, w - 188.0f - 260.0f, 1.0f);
    }
}
} // namespace qv
