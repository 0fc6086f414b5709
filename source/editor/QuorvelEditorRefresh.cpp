// The editor following the processor: the status line, the refresh of its controls, loading a
// sample, and the 33 ms timer.
#include "editor/QuorvelEditor.h"

#include "editor/StatusTexts.h"
#include "editor/look/Colours.h"
#include "processor/QuorvelProcessor.h"

namespace qv
{
namespace
{
// Counted in timer ticks: 9 ticks of 33 ms keep the slot lit for about 0.3 s.
constexpr int tokenSlotTicks = 9;

// An id the tree does not know reads as 0, so a switch asked for that way counts as off. Relaxed
// order is enough because the value is read alone and no other data depends on it.
float parameterValue (QuorvelProcessor& processor, const char* id)
{
    const auto* value = processor.getParameterTree().getRawParameterValue (id);
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}
} // namespace

QuorvelEditor::MirrorControls QuorvelEditor::getMirrorControls() noexcept
{
    // The order must match the members of MirrorControls. Neighbours share a type, so two swapped
    // labels would still compile and bind to the wrong control. The references are valid only
    // while the editor lives.
    return { labels.status,    labels.info,     labels.voices,    labels.rootSource,   labels.prize,
             sliders.rootNote, sliders.fadeIn,  sliders.fadeOut,  buttons.fadeInCurve, buttons.fadeOutCurve,
             buttons.loop,     buttons.reverse, buttons.saveMeta, buttons.tokenSlot };
}

bool QuorvelEditor::isReverseOn() const
{
    // The switch is stored as a float, so anything above the midpoint counts as on.
    return parameterValue (processor, ParamIds::reverseOn) > 0.5f;
}

void QuorvelEditor::setStatus (const juce::String& text, bool isError)
{
    // The colour is set before the comparison, so the same text can still change between error and
    // normal. Layout runs only for new text, which matters during power-on, when each tick writes
    // the same words.
    labels.status.setColour (juce::Label::textColourId, juce::Colour (isError ? colours::orangeRed : colours::cyan));
    if (text == labels.status.getText())
        return;

    labels.status.setText (text, juce::dontSendNotification);
    layOutScreenTexts();
}

void QuorvelEditor::refreshFromProcessor()
{
    const auto view = processor.takeSnapshot();
    const bool loaded = view.sampleState == SampleState::loaded;

    // The drag's text and the power-on's text outrank the sample state. Handlers that want the
    // state back, such as fileDragExit, clear their flag before they refresh.
    if (! dragHover && ! powerOn.active)
    {
        const auto line = status::forSampleState (view.sampleState);
        setStatus (line.text, line.isError);
    }

    labels.prize.setText (status::prizeCounter (view.presetName), juce::dontSendNotification);
    // Values are set without notification here and below; otherwise the sliders' handlers would
    // write back to the processor what was just read from it.
    sliders.rootNote.setValue (view.rootNote, juce::dontSendNotification);
    showRootSource (view);
    sliders.fadeIn.setValue (view.edits.fadeInMs, juce::dontSendNotification);
    sliders.fadeOut.setValue (view.edits.fadeOutMs, juce::dontSendNotification);
    showFadeCurves (view);
    buttons.loop.setToggleState (view.edits.loopOn, juce::dontSendNotification);
    buttons.loop.setButtonText (view.edits.loopOn ? "LOOP ON" : "LOOP OFF");
    showReverse();

    // These controls edit a loaded sample and are disabled in every other state. The missing-file
    // buttons stay enabled, since their handlers answer with a standby text when nothing is
    // missing.
    const std::initializer_list<juce::Component*> sampleEditors { &sliders.rootNote,     &sliders.fadeIn,
                                                                  &sliders.fadeOut,      &buttons.saveMeta,
                                                                  &buttons.loop,         &buttons.fadeInCurve,
                                                                  &buttons.fadeOutCurve, &buttons.reverse };
    for (auto* control : sampleEditors)
        control->setEnabled (loaded);
    for (auto* button : { &buttons.locateFile, &buttons.locateFolder, &buttons.searchLibrary })
        button->setEnabled (true);

    // A missing sample opens the drawer, where the missing-file service is.
    if (view.sampleState == SampleState::missing && ! drawer.open)
        setGruskDrawerOpen (true);

    libraryPanel.rebuildRows();
    waveform.repaint();
}

void QuorvelEditor::showRootSource (const ProcessorSnapshot& view)
{
    labels.rootSource.setText (status::rootSource (view.rootInfo.source), juce::dontSendNotification);
    labels.rootSource.setColour (juce::Label::textColourId, status::rootSourceColour (view.rootInfo.source));
}

void QuorvelEditor::updateFadeCurveButtons()
{
    // Takes its own snapshot because the caller has just changed a curve, and an earlier one would
    // hold the old shape.
    showFadeCurves (processor.takeSnapshot());
}

void QuorvelEditor::showFadeCurves (const ProcessorSnapshot& view)
{
    buttons.fadeInCurve.setButtonText (status::fadeCurveButton (view.edits.fadeInCurve));
    buttons.fadeOutCurve.setButtonText (status::fadeCurveButton (view.edits.fadeOutCurve));
}

// The sample is claimed whether or not the load worked, and before any text is written, because
// claiming refreshes the status line and would wipe out the error. The screen powers on only after
// success.
juce::Result QuorvelEditor::loadToken (const juce::File& file)
{
    const auto result = processor.loadSampleFile (file);
    followOwnSampleChange();

    if (result.failed())
        setStatus (status::loadFailed + result.getErrorMessage(), true);
    else
        startPowerOn();
    return result;
}

// Call this after the command and before writing its message.
void QuorvelEditor::followOwnSampleChange()
{
    // The timer is not to take this sample for one that came from elsewhere: it would power the
    // screen on over the command's message.
    const auto view = processor.takeSnapshot();
    watch = { view.sampleState, view.sampleGeneration };
    refreshFromProcessor();
}

// Starts two countdowns that the tick runs independently: the waveform's power-on and the token
// slot's flash. A refresh that comes while the power-on is active leaves the status line alone.
void QuorvelEditor::startPowerOn()
{
    waveform.startPowerOn();
    powerOn.active = true;
    powerOn.tokenSlotFlashTicks = tokenSlotTicks;
    buttons.tokenSlot.setToggleState (true, juce::dontSendNotification);
    setStatus (status::clunk, false);
}

// --- The timer ---------------------------------------------------------------------------------

void QuorvelEditor::timerCallback()
{
    tick();
}

void QuorvelEditor::tick()
{
    libraryPanel.pollVaultState();

    // One look at the processor serves the tick: nothing below changes what it holds.
    const auto view = processor.takeSnapshot();
    // Comes before runPowerOn and flashTokenSlot, so a sample found here takes its first step of
    // both in the same tick.
    watchSample (view);
    runPowerOn();
    flashTokenSlot();
    showReverse();
    // The root note's source changes by hand (the field, "SAVE META") without a refresh.
    showRootSource (view);
    fadeInDrawer();
    showLines (view);
    waveform.followProcessor();
}

/** Catches samples that arrive without the editor loading them: a restored session, a preset, a
    recovered file. The generation tells one loaded sample from the next, which the state alone
    cannot. */
void QuorvelEditor::watchSample (const ProcessorSnapshot& view)
{
    if (view.sampleState == watch.state && view.sampleGeneration == watch.generation)
        return;

    // Recorded before the refresh, so each change is handled once. A sample that went missing or
    // was removed refreshes the controls but does not power the screen on.
    watch = { view.sampleState, view.sampleGeneration };
    refreshFromProcessor();
    if (view.sampleState == SampleState::loaded)
        startPowerOn();
}

void QuorvelEditor::runPowerOn()
{
    if (! powerOn.active)
        return;

    // True means the power-on is still running. The first false ends it, and the ready text is
    // written that one time, so later messages are not overwritten.
    if (waveform.advancePowerOn())
    {
        setStatus (status::poweringOn, false);
        return;
    }

    powerOn.active = false;
    setStatus (status::readyPlayerOne, false);
}

void QuorvelEditor::flashTokenSlot()
{
    // The first test keeps the counter from going below zero, so the button is switched off once,
    // when the count goes from 1 to 0, and not on every idle tick.
    if (powerOn.tokenSlotFlashTicks > 0 && --powerOn.tokenSlotFlashTicks == 0)
        buttons.tokenSlot.setToggleState (false, juce::dontSendNotification);
}

// Reads the parameter directly, not a snapshot, so a change made outside the window appears on the
// next tick.
void QuorvelEditor::showReverse()
{
    buttons.reverse.setToggleState (isReverseOn(), juce::dontSendNotification);
}

void QuorvelEditor::fadeInDrawer()
{
    if (drawer.open && drawer.alpha < 1.0f)
    {
        // Half the opacity per tick: from 0 the drawer is at 0.5, then 1.0. The cap stops rounding
        // or an odd starting value from going past full opacity.
        drawer.alpha = juce::jmin (1.0f, drawer.alpha + 0.5f);
        gruskDrawer.setAlpha (drawer.alpha);
    }
}

void QuorvelEditor::showLines (const ProcessorSnapshot& view)
{
    const int voices = (int) parameterValue (processor, ParamIds::voices);
    labels.voices.setText (status::voicesLine (view.activeVoices, voices, view.lastNote), juce::dontSendNotification);
    labels.info.setText (status::infoLine (view), juce::dontSendNotification);
}
} // namespace qv
