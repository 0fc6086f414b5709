// The handlers of the cabinet's own controls: each calls its command, refreshes the controls where
// the command changed what they show, and then writes the command's status text.
#include "editor/QuorvelEditor.h"

#include "editor/EditorCommands.h"
#include "processor/QuorvelProcessor.h"

namespace qv
{
void QuorvelEditor::showLine (const status::Line& line)
{
    setStatus (line.text, line.isError);
}

void QuorvelEditor::installCommandHandlers()
{
    // Both functions translate between note text and the slider's number, so typed names and the
    // field's display use the same notation.
    sliders.rootNote.textFromValueFunction = commands::rootNoteText;
    // Text that names no note leaves the value as it was.
    sliders.rootNote.valueFromTextFunction = [this] (const juce::String& text) {
        return (double) commands::parseRootNote (text).value_or ((int) sliders.rootNote.getValue());
    };
    // The text on show was made before the functions above were installed; this renders it again
    // through them.
    sliders.rootNote.updateText();
    sliders.rootNote.onValueChange = [this] { commands::setRootNote (processor, sliders.rootNote.getValue()); };

    sliders.fadeIn.onValueChange = [this] { changeFade (commands::Fade::in, sliders.fadeIn.getValue()); };
    sliders.fadeOut.onValueChange = [this] { changeFade (commands::Fade::out, sliders.fadeOut.getValue()); };
    buttons.fadeInCurve.onClick = [this] { stepFadeCurve (commands::Fade::in); };
    buttons.fadeOutCurve.onClick = [this] { stepFadeCurve (commands::Fade::out); };

    buttons.prevPreset.onClick = [this] { browsePreset (-1); };
    buttons.nextPreset.onClick = [this] { browsePreset (1); };
    buttons.savePreset.onClick = [this] { chooseAndSavePreset(); };
    buttons.tokenSlot.onClick = [this] { chooseAndInsertToken(); };
    buttons.saveMeta.onClick = [this] { saveMetadata(); };
    buttons.loop.onClick = [this] {
        const auto line = commands::toggleLoop (processor);
        // The refresh writes the sample-state text into the status line, so the command's own line
        // has to follow it.
        refreshFromProcessor();
        showLine (line);
    };
    // No refresh is needed here: the tick calls showReverse, which lights the button from the
    // parameter.
    buttons.reverse.onClick = [this] {
        if (const auto line = commands::flipReverse (processor))
            showLine (*line);
    };
    buttons.drawerToggle.onClick = [this] { setGruskDrawerOpen (! drawer.open); };

    // The result can be ignored, since loadToken itself puts a failure on the status line.
    libraryPanel.onLoad = [this] (const juce::File& file) { loadToken (file); };
    libraryPanel.onStatus = [this] (const juce::String& text) { setStatus (text, false); };
    libraryPanel.onErrorStatus = [this] (const juce::String& text) { setStatus (text, true); };
    libraryPanel.onSampleReplaced = [this] { followOwnSampleChange(); };
    waveform.onChange = [this] { refreshFromProcessor(); };
}

// The slider already shows the new value, so only the waveform is redrawn. The refresh sets the
// same sliders without notification and therefore never comes back through here.
void QuorvelEditor::changeFade (commands::Fade fade, double ms)
{
    commands::setFadeLength (processor, fade, ms);
    waveform.repaint();
}

// The buttons are updated after the step because their text is read from a new snapshot, not
// worked out here.
void QuorvelEditor::stepFadeCurve (commands::Fade fade)
{
    commands::stepFadeCurve (processor, fade);
    updateFadeCurveButtons();
    waveform.repaint();
}

// A step of -1 or 1 may replace the sample, so it is claimed first; otherwise the next tick would
// power the screen on over the preset's message. Claiming also refreshes, so the message is
// written last.
void QuorvelEditor::browsePreset (int delta)
{
    const auto line = commands::stepPreset (processor, delta);
    followOwnSampleChange();
    showLine (line);
}

void QuorvelEditor::chooseAndSavePreset()
{
    const FileChooserRequest request { "Save prize", commands::defaultPresetFile(), "*.quorvel",
                                       juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles };
    choosers.file.launch (request, [this] (const juce::File& chosen) {
        // Without a line there is nothing to report, and the controls and status stay as they are.
        if (const auto line = commands::savePreset (processor, chosen))
        {
            refreshFromProcessor();
            showLine (*line);
        }
    });
}

void QuorvelEditor::chooseAndInsertToken()
{
    const FileChooserRequest request { "Insert sample",
                                       {},
                                       processor.getAudioFormats().getWildcardForAllFormats(),
                                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
    choosers.file.launch (request, [this] (const juce::File& chosen) {
        // The answer is checked before loading, so an answer that cannot be inserted leaves the
        // current sample and message untouched.
        if (commands::isInsertable (chosen))
            loadToken (chosen);
    });
}

// The message survives because no refresh follows. The root note's source may change here, and the
// tick brings its label up to date; the library rows are rebuilt at once.
void QuorvelEditor::saveMetadata()
{
    const auto line = commands::saveMetadata (processor);
    showLine (line);
    libraryPanel.rebuildRows();
}
} // namespace qv
