#pragma once

#include "editor/FileChooserSlot.h"
#include "editor/StatusLines.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace qv
{
class QuorvelProcessor;

/** The bar above the screen: the prize counter (the current preset's name) between "<" and ">",
    which step through the presets, and "SAVE", which saves the state as a user preset. Clicks
    between its controls reach nothing. */
class PresetBar : public juce::Component
{
public:
    static constexpr const char* prizeAwarded = "PRIZE AWARDED";
    static constexpr const char* tokenRestored = "YOUR TOKEN RESTORED / PLAYER 1";
    static constexpr const char* prizeSaved = "PRIZE SAVED / ";

    // What the buttons do to the processor, each returning its status text, so that they run
    // without a window.
    /** Steps through the presets. */
    static status::Line stepPreset (QuorvelProcessor& processor, int delta);
    /** Where "SAVE" first offers to write: "Player Prize" among the user presets. */
    static juce::File defaultPresetFile();
    /** Saves the state as the user preset named like the chosen file; nothing when the dialog was
        cancelled (no file). The chosen folder is not used: user presets have one folder. */
    static std::optional<status::Line> savePreset (QuorvelProcessor& processor, const juce::File& chosen);

    /** Tells the window that a step replaced the sample itself: no sample from elsewhere, which
        would power the screen on over the step's message. */
    std::function<void()> onSampleReplaced;

    /** "SAVE" asks for its file through the chooser given, which it shares with other buttons. */
    PresetBar (QuorvelProcessor& processor, FileChooserSlot& chooser, StatusLines& statusLines);

    void resized() override;

    /** The refresh's part: the prize counter shows the preset's name. */
    void showPreset (const juce::String& presetName);

    juce::Label& getPrizeLabel() noexcept { return prizeLabel; }

private:
    void browse (int delta);
    void chooseAndSave();

    QuorvelProcessor& processor;
    FileChooserSlot& chooser;
    StatusLines& statusLines;
    juce::TextButton prevButton { "<" };
    juce::Label prizeLabel;
    juce::TextButton nextButton { ">" };
    juce::TextButton saveButton { "SAVE" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
} // namespace qv
