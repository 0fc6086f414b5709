#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
/** The status line, written over the top of the screen: its text right-aligned on one line, or on
    two when one is too narrow for it, so that a message is read whole. Only a text too long for
    two lines is cut, with an ellipsis at the end. */
class StatusLine : public juce::Label
{
public:
    /** One line's box; two lines share the band's height. */
    static constexpr int rowHeight = 20;

    /** The lines a text takes within a width: the text itself when it fits; else two, broken after
        a " / " where both halves fit, else at the blank that balances the halves best. */
    static juce::StringArray breakIntoLines (const juce::String& text, const juce::Font& font, float width);

    /** Where the line goes in a band: at its top right, as wide as its text's lines when they may
        be at most maxWidth wide, one row high for one line and the band's height for two. */
    juce::Rectangle<int> placeIn (juce::Rectangle<int> band, int maxWidth) const;

    /** The lines as drawn at the current width. */
    juce::StringArray getLines() const;

    /** Where, in the parent, the first line's text begins: what lies left of it on the first row
        is free. */
    int getFirstLineLeft() const;

    void paint (juce::Graphics& g) override;
};
} // namespace qv
