#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** One preset of the list. */
struct PresetEntry
{
    juce::String name; // the file name without its extension
    juce::File file;
    bool isFactory = false; // from "Factory Presets" rather than "User Presets"
};

/** The extension of preset files, matched without regard to case. */
inline constexpr const char* presetFileExtension = ".quorvel";

/** The preset folders inside the content folder (looked up afresh, not created). Any thread but the audio thread. */
juce::File getFactoryPresetDirectory();
juce::File getUserPresetDirectory();

/** Appends the preset files directly inside the folder, ordered by full path ignoring case (as
    the host platform's file order does). A missing folder adds nothing. Message thread. */
void scanPresetFolder (juce::Array<PresetEntry>& list, const juce::File& folder, bool isFactory);

/** Parses a preset file, or gives null and the reason in error when it is missing, is no regular
    file, is far larger than any preset, is not XML, is cut short (an element left open), or is
    built to harm the parser (nesting deeper than any state, or a document type declaration,
    whose entities the framework's parser expands without limit). Message thread. */
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file, juce::String& error);
} // namespace qv
