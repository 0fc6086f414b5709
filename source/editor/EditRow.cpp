/*
 * Edits the loaded sample from a row of sliders and buttons and shows the processor's state back
 * in them. A user's change runs through a handler set in installHandlers() to one of the static
 * functions, which call the processor and, where there is something to say, hand back a status
 * line. In the other direction show() copies a snapshot into the controls without notifying, so
 * that showing a value never counts as editing it. The edits themselves live in the processor;
 * functions that need the present state read it afresh.
 */
#include "editor/EditRow.h"

#include "editor/CabinetLayout.h"
#include "editor/look/CabinetStyle.h"
#include "editor/waveform/WaveformHandles.h"
#include "engine/RootNote.h"
#include "processor/Parameters.h"
#include "processor/QuorvelProcessor.h"

namespace qv
{
namespace
{
// The fade length that sits halfway along a fade slider's bar.
constexpr double shortFadeMs = 2000.0;

/** A note name with its octave, middle C "C3": "C-2" is 0 and "G8" 127. */
std::optional<int> noteFromName (const juce::String& token)
{
    const auto pitchClass = pitchClassOfLetter (token[0]);
    if (! pitchClass)
        return {};

    int note = *pitchClass;
    auto octaveText = token.substring (1);
    // The first letter is already taken as the note, so in "bb2" the second b is the flat: 11 - 1
    // + 12 * 4 = 58.
    if (octaveText.startsWithChar ('#') || octaveText.startsWithChar ('b'))
    {
        note += octaveText[0] == '#' ? 1 : -1;
        octaveText = octaveText.substring (1);
    }

    // The sign is set aside for this check alone; octaveText keeps it for getIntValue(). A missing
    // octave or a lone "-" names no note, and the limit of two digits keeps the sum below far from
    // overflowing.
    const auto digits = octaveText.startsWithChar ('-') ? octaveText.substring (1) : octaveText;
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 2)
        return {};

    // Octave -2 is the lowest, hence the 2: "F#-1" gives 5 + 1 + 12 * 1 = 18. The range is checked
    // after the accidental is added, so "G#8" (128) and "Cb-2" (-1) are refused.
    note += 12 * (octaveText.getIntValue() + 2);
    return note >= 0 && note <= 127 ? std::optional<int> (note) : std::nullopt;
}

// Reads a token of digits alone. A minus sign is refused, which leaves just the upper bound to
// check, and at most three digits reach getIntValue(). "128" yields nothing.
std::optional<int> noteFromNumber (const juce::String& token)
{
    if (token.isEmpty() || token.length() > 3 || ! token.containsOnly ("0123456789"))
        return {};
    const int note = token.getIntValue();
    return note <= 127 ? std::optional<int> (note) : std::nullopt;
}

int fadeCurve (const ProcessorSnapshot& view, EditRow::Fade fade)
{
    return fade == EditRow::Fade::in ? view.edits.fadeInCurve : view.edits.fadeOutCurve;
}

float fadeLength (const ProcessorSnapshot& view, EditRow::Fade fade)
{
    return fade == EditRow::Fade::in ? view.edits.fadeInMs : view.edits.fadeOutMs;
}

// The processor takes a fade's length and curve together, so a caller that changes one must pass
// the other as it stands.
void setFade (QuorvelProcessor& processor, EditRow::Fade fade, float ms, int curve)
{
    if (fade == EditRow::Fade::in)
        processor.setFadeIn (ms, curve);
    else
        processor.setFadeOut (ms, curve);
}

} // namespace

// --- What the fields do ------------------------------------------------------------------------

juce::String EditRow::rootNoteText (double value)
{
    const int note = (int) value;
    return getNoteName (note) + " " + juce::String (note);
}

std::optional<int> EditRow::parseRootNote (const juce::String& text)
{
    // Tokens are read from left to right and the first number ends the search: "C3 62" keeps 60
    // for the name, then returns 62. A token that is neither number nor name gives nothing, even
    // after a valid name. Of several names the last one counts, and empty text returns nothing.
    const auto tokens = juce::StringArray::fromTokens (text.trim(), true);
    std::optional<int> named;
    for (const auto& token : tokens)
    {
        if (const auto number = noteFromNumber (token))
            return number;
        if (const auto note = noteFromName (token))
            named = note;
        else
            return {};
    }
    return named;
}

void EditRow::setRootNote (QuorvelProcessor& processor, double sliderValue)
{
    processor.setRootNoteOverride ((int) sliderValue);
}

void EditRow::setFadeLength (QuorvelProcessor& processor, Fade fade, double ms)
{
    const auto view = processor.takeSnapshot();
    setFade (processor, fade, (float) ms, fadeCurve (view, fade));
}

void EditRow::stepFadeCurve (QuorvelProcessor& processor, Fade fade)
{
    // Length and curve come from the same snapshot. The remainder wraps the last curve round to
    // the first: with five curves, 4 becomes (4 + 1) % 5 = 0.
    const auto view = processor.takeSnapshot();
    setFade (processor, fade, fadeLength (view, fade), (fadeCurve (view, fade) + 1) % numFadeCurves);
}

status::Line EditRow::saveMetadata (QuorvelProcessor& processor)
{
    const auto result = processor.saveMetadata();
    if (result.failed())
        return status::errorLine (result);
    return { metadataSaved, false };
}

status::Line EditRow::toggleLoop (QuorvelProcessor& processor)
{
    // The new state is the opposite of the processor's, not of the button's, so a button that has
    // not been refreshed yet does not decide it.
    const auto result = processor.setSustainLoop (! processor.takeSnapshot().edits.loopOn);
    if (result.failed())
        return status::errorLine (result);
    return { loopUpdated, false };
}

std::optional<status::Line> EditRow::flipReverse (QuorvelProcessor& processor)
{
    auto* parameter = processor.getParameterTree().getParameter (ParamIds::reverseOn);
    if (parameter == nullptr)
        return {};

    // Parameter values are normalised to 0..1, so on is anything above one half. The two gesture
    // calls must enclose the change, so that a host recording automation sees one complete edit.
    // The returned text names the new state: "FORWARD" after switching off.
    const bool wasOn = parameter->getValue() > 0.5f;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (wasOn ? 0.0f : 1.0f);
    parameter->endChangeGesture();
    return status::Line { wasOn ? forward : reversed, false };
}

// --- The row -----------------------------------------------------------------------------------

EditRow::EditRow (QuorvelProcessor& processorToUse, StatusLines& lines)
    : processor (processorToUse), statusLines (lines)
{
    // The row itself takes no clicks while its children do; a click between two fields passes
    // through the row.
    setInterceptsMouseClicks (false, true);

    setupCabinetLabel (*this, rootSourceLabel, {}, 11.0f, true);
    rootSourceLabel.setJustificationType (juce::Justification::centred);
    rootSourceLabel.setColour (juce::Label::textColourId, juce::Colour (colours::amber));

    for (auto* button : { &saveMetaButton, &loopButton, &fadeInCurveButton, &fadeOutCurveButton, &reverseButton })
    {
        styleCabinetButton (*button);
        addAndMakeVisible (*button);
    }
    fadeInCurveButton.setComponentID ("fadeInCurve");
    fadeOutCurveButton.setComponentID ("fadeOutCurve");
    reverseButton.setComponentID ("reverseOn_toggle");

    setupSlider (rootNoteSlider, 127.0, {});
    rootNoteSlider.setComponentID ("rootNote");
    // The fields reach as far as a drag on the screen does, so that they show every fade; the
    // skew keeps the short fades, the usual ones, on the first half of the bar.
    for (auto* fade : { &fadeInSlider, &fadeOutSlider })
    {
        setupSlider (*fade, handles::maximumFadeMs, " ms");
        // The skew is worked out from the slider's range, so setupSlider() has to set that range
        // first.
        fade->setSkewFactorFromMidPoint (shortFadeMs);
    }

    installHandlers();
}

void EditRow::setupSlider (juce::Slider& slider, double maximum, const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setRange (0.0, maximum, 1.0);
    slider.setTextValueSuffix (suffix);
    // With the wheel on, scrolling over the row would edit the sample.
    slider.setScrollWheelEnabled (false);
    addAndMakeVisible (slider);
}

void EditRow::installHandlers()
{
    rootNoteSlider.textFromValueFunction = rootNoteText;
    // Text that names no note leaves the value as it was.
    rootNoteSlider.valueFromTextFunction = [this] (const juce::String& text) {
        return (double) parseRootNote (text).value_or ((int) rootNoteSlider.getValue());
    };
    // Installing the text function does not rewrite the text already in the box; this call
    // replaces the plain number with the note's name.
    rootNoteSlider.updateText();
    rootNoteSlider.onValueChange = [this] { setRootNote (processor, rootNoteSlider.getValue()); };

    fadeInSlider.onValueChange = [this] { changeFade (Fade::in, fadeInSlider.getValue()); };
    fadeOutSlider.onValueChange = [this] { changeFade (Fade::out, fadeOutSlider.getValue()); };
    fadeInCurveButton.onClick = [this] { nextFadeCurve (Fade::in); };
    fadeOutCurveButton.onClick = [this] { nextFadeCurve (Fade::out); };

    saveMetaButton.onClick = [this] { saveMetadataAndSay(); };
    loopButton.onClick = [this] { statusLines.report (toggleLoop (processor)); };
    reverseButton.onClick = [this] {
        // An empty result means that nothing was flipped, so the status line is left alone.
        if (const auto line = flipReverse (processor))
            statusLines.write (*line);
    };
}

void EditRow::resized()
{
    const std::pair<juce::Component*, design::Rect> placed[] = {
        { &rootNoteSlider, design::rootNoteSlider }, { &rootSourceLabel, design::rootSourceLabel },
        { &fadeInSlider, design::fadeInSlider },     { &fadeInCurveButton, design::fadeInCurve },
        { &fadeOutSlider, design::fadeOutSlider },   { &fadeOutCurveButton, design::fadeOutCurve },
        { &saveMetaButton, design::saveMeta },       { &loopButton, design::loop },
        { &reverseButton, design::reverse },
    };
    // The design rectangles are canvas coordinates and children need the row's own, so the row's
    // origin (438, 551) is subtracted: rootSourceLabel at x 536 lands at x 98, y 0. The positions
    // do not depend on the row's current size.
    for (const auto& [component, bounds] : placed)
        component->setBounds (bounds.within (design::editRow));
}

// The references point at the row's own members and must not outlive it.
EditRow::Fields EditRow::getFields() noexcept
{
    return { rootNoteSlider,     rootSourceLabel, fadeInSlider, fadeOutSlider, fadeInCurveButton,
             fadeOutCurveButton, saveMetaButton,  loopButton,   reverseButton };
}

// --- Following the processor -------------------------------------------------------------------

void EditRow::show (const ProcessorSnapshot& view)
{
    // Nothing here may notify: onValueChange would write the shown value back, making a root note
    // that nobody entered an override. The fade sliders also round to whole milliseconds, so a
    // fade of 12.4 ms would be stored as 12.
    rootNoteSlider.setValue (view.rootNote, juce::dontSendNotification);
    showRootSource (view);
    fadeInSlider.setValue (view.edits.fadeInMs, juce::dontSendNotification);
    fadeOutSlider.setValue (view.edits.fadeOutMs, juce::dontSendNotification);
    showFadeCurves (view);
    loopButton.setToggleState (view.edits.loopOn, juce::dontSendNotification);
    loopButton.setButtonText (view.edits.loopOn ? "LOOP ON" : "LOOP OFF");
    showReverse();

    const bool loaded = view.sampleState == SampleState::loaded;
    // The root-source label is left out of this list, since it only displays.
    for (auto* field : std::initializer_list<juce::Component*> { &rootNoteSlider, &fadeInSlider, &fadeOutSlider,
                                                                 &saveMetaButton, &loopButton, &fadeInCurveButton,
                                                                 &fadeOutCurveButton, &reverseButton })
        field->setEnabled (loaded);
}

void EditRow::showRootSource (const ProcessorSnapshot& view)
{
    rootSourceLabel.setText (status::rootSource (view.rootInfo.source), juce::dontSendNotification);
    rootSourceLabel.setColour (juce::Label::textColourId, status::rootSourceColour (view.rootInfo.source));
}

void EditRow::showFadeCurves (const ProcessorSnapshot& view)
{
    fadeInCurveButton.setButtonText (status::fadeCurveButton (view.edits.fadeInCurve));
    fadeOutCurveButton.setButtonText (status::fadeCurveButton (view.edits.fadeOutCurve));
}

void EditRow::showReverse()
{
    // The switch is read from the parameter tree rather than from a snapshot, so this can be
    // called on its own between refreshes.
    reverseButton.setToggleState (isSwitchedOn (processor.getParameterTree(), ParamIds::reverseOn),
                                  juce::dontSendNotification);
}

// --- The handlers ------------------------------------------------------------------------------

void EditRow::changeFade (Fade fade, double ms)
{
    // The processor is changed before the callback runs, so a listener that takes a snapshot finds
    // the new length.
    setFadeLength (processor, fade, ms);
    if (onFadeChanged != nullptr)
        onFadeChanged();
}

void EditRow::nextFadeCurve (Fade fade)
{
    stepFadeCurve (processor, fade);
    // A fresh snapshot is needed, because the one used inside stepFadeCurve() still holds the old
    // curve.
    showFadeCurves (processor.takeSnapshot());
    if (onFadeChanged != nullptr)
        onFadeChanged();
}

void EditRow::saveMetadataAndSay()
{
    statusLines.write (saveMetadata (processor));
    if (onMetadataSaved != nullptr)
        onMetadataSaved();
}
} // namespace qv
