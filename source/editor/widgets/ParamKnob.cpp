/*
 * Sets up a titled rotary knob and binds it to one parameter by id. The constructor styles the
 * label and slider first and makes the attachment last; from then on the attachment carries values
 * both ways, so no code here copies them.
 */
#include "editor/widgets/ParamKnob.h"

#include "editor/look/Colours.h"
#include "editor/look/Fonts.h"
#include "processor/QuorvelProcessor.h"

namespace qv
{
ParamKnob::ParamKnob (QuorvelProcessor& processor, const juce::String& paramID, const juce::String& labelText)
{
    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (makeFont (13.0f, true));
    label.setColour (juce::Label::textColourId, juce::Colour (colours::knobTitle));

    slider.paramID = paramID;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 20);
    slider.setScrollWheelEnabled (false);
    slider.setComponentID (paramID);

    addAndMakeVisible (label);
    addAndMakeVisible (slider);

    auto& tree = processor.getParameterTree();
    // The attachment needs a parameter that exists, so the id is looked up first.
    if (tree.getParameter (paramID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, paramID, slider);
}

void ParamKnob::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (colours::widgetFace));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

void ParamKnob::resized()
{
    // A control under 17 pixels high goes wholly to the title: at height 10 the slider gets 0,
    // never a negative height.
    const int labelHeight = juce::jmin (getHeight(), 17);
    label.setBounds (0, 0, getWidth(), labelHeight);
    slider.setBounds (0, labelHeight, getWidth(), getHeight() - labelHeight);
}
} // namespace qv
