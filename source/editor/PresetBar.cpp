/*
 * Joins three buttons and a name label to the processor's presets. The static functions do the
 * work and return a status line, which the button handlers report. The handlers leave the label
 * alone: it changes when showPreset is called.
 */
#include "editor/PresetBar.h"

#include "editor/CabinetLayout.h"
#include "editor/look/CabinetStyle.h"
#include "processor/Presets.h"
#include "processor/QuorvelProcessor.h"

namespace qv
{
status::Line PresetBar::stepPreset (QuorvelProcessor& processor, int delta)
{
    const auto result = processor.stepPreset (delta);
    if (result.failed())
        return status::errorLine (result);
    // The snapshot is taken after the step, so the name is the one stepped to; an empty name
    // selects the restored-token text.
    return { processor.takeSnapshot().presetName.isNotEmpty() ? prizeAwarded : tokenRestored, false };
}

juce::File PresetBar::defaultPresetFile()
{
    return getUserPresetDirectory().getChildFile ("Player Prize.quorvel");
}

std::optional<status::Line> PresetBar::savePreset (QuorvelProcessor& processor, const juce::File& chosen)
{
    // A cancelled dialog's juce::File() has an empty name and stops here. A chosen Solo.quorvel is
    // saved as Solo and reported as PRIZE SAVED / Solo.
    const auto name = chosen.getFileNameWithoutExtension();
    if (name.isEmpty())
        return {};

    const auto result = processor.savePreset (name);
    if (result.failed())
        return status::errorLine (result);
    return status::Line { prizeSaved + name, false };
}

PresetBar::PresetBar (QuorvelProcessor& processorToUse, FileChooserSlot& chooserToUse, StatusLines& lines)
    : processor (processorToUse), chooser (chooserToUse), statusLines (lines)
{
    setInterceptsMouseClicks (false, true);

    setupCabinetLabel (*this, prizeLabel, "PRIZE COUNTER", 16.0f, true);
    prizeLabel.setJustificationType (juce::Justification::centred);
    prizeLabel.setColour (juce::Label::textColourId, juce::Colour (colours::amber));

    for (auto* button : { &prevButton, &nextButton, &saveButton })
    {
        styleCabinetButton (*button);
        addAndMakeVisible (*button);
    }

    prevButton.onClick = [this] { browse (-1); };
    nextButton.onClick = [this] { browse (1); };
    saveButton.onClick = [this] { chooseAndSave(); };
}

void PresetBar::resized()
{
    prevButton.setBounds (design::prevPreset.within (design::presetBar));
    prizeLabel.setBounds (design::prizeLabel.within (design::presetBar));
    nextButton.setBounds (design::nextPreset.within (design::presetBar));
    saveButton.setBounds (design::savePreset.within (design::presetBar));
}

void PresetBar::showPreset (const juce::String& presetName)
{
    prizeLabel.setText (status::prizeCounter (presetName), juce::dontSendNotification);
}

void PresetBar::browse (int delta)
{
    const auto line = stepPreset (processor, delta);
    // Runs before the report, and after a failed step too. The editor records the current sample
    // state and generation here, so its next tick sees no change and starts no power-on.
    if (onSampleReplaced != nullptr)
        onSampleReplaced();
    statusLines.report (line);
}

void PresetBar::chooseAndSave()
{
    const FileChooserRequest request { "Save prize", defaultPresetFile(), "*.quorvel",
                                       juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles };
    // The answer captures this, so the bar has to outlive a pending launch; another launch through
    // the shared chooser drops the answer.
    chooser.launch (request, [this] (const juce::File& chosen) {
        if (const auto line = savePreset (processor, chosen))
            statusLines.report (*line);
    });
}
} // namespace qv
