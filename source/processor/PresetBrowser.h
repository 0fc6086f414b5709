#pragma once

// Preset browsing: saving the state as a user preset, applying a preset file, and stepping
// through the presets with the state from before browsing kept to come back to. Its owner
// serialises every call (the processor holds its stateLock) and hands it the state tree.
#include "processor/Presets.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace qv
{
class PresetBrowser
{
public:
    /** The state a preset keeps (without the session's values). */
    using CreateState = std::function<juce::ValueTree()>;
    /** Applies a preset's state tree; false, with nothing changed, unless it is a "Quorvel" tree. */
    using RestoreState = std::function<bool (const juce::ValueTree&)>;

    PresetBrowser (CreateState createState, RestoreState restoreState);

    /** Factory presets, then user presets. */
    juce::Array<PresetEntry> listPresets() const;
    /** Writes the current state as the user preset of that name. */
    juce::Result savePreset (const juce::String& name);
    /** Applies a preset file. */
    juce::Result loadPresetFile (const juce::File& file);
    /** Loads the previous (delta < 0) or next preset, stepping over unreadable ones; past either
        end it brings back the state from before browsing. */
    juce::Result stepPreset (int delta);

    /** The current preset's name; empty outside preset browsing. */
    const juce::String& getCurrentName() const noexcept { return currentName; }
    /** A sample loaded by hand is no preset's any more. */
    void forgetCurrentName() { currentName.clear(); }

private:
    friend struct ProcessorInternals; // the tests' view of the browsing state

    CreateState createState;
    RestoreState restoreState;
    juce::String currentName;
    juce::File currentFile; // stepping goes by file, since several presets can carry one name
    juce::ValueTree snapshot;
};
} // namespace qv
