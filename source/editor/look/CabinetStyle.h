#pragma once

#include "editor/look/Colours.h"
#include "editor/look/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
/** A text of the cabinet shown in its parent: white in the default typeface, and transparent to
    the mouse, so that clicks reach what lies below it. */
inline void setupCabinetLabel (juce::Component& parent, juce::Label& label, const juce::String& text, float fontHeight,
                               bool bold)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeFont (fontHeight, bold));
    label.setColour (juce::Label::textColourId, juce::Colour (colours::white));
    label.setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
}

/** A button of the cabinet: dark text while lit, white otherwise. */
inline void styleCabinetButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (colours::background));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (colours::white));
}
} // namespace qv
