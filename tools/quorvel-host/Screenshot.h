#pragma once

// The tool's "screenshot" step: opens the plug-in's editor in a window on the display it finds,
// lets it draw, and writes the window's image, taken through the X server, to a PNG file.
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace qv::host
{
/** Reads "--screenshot <file.png>" from the options after the bundle; no value when absent, an
    error text when the file is missing. */
std::optional<juce::File> parseScreenshotRequest (const juce::StringArray& extra, juce::String& error);

juce::String screenshotUsage();

/** Opens the editor, waits for it to draw and writes its window's image. Exit code. */
int takeScreenshot (juce::AudioPluginInstance& instance, const juce::File& target);

/** The id of the X window that shows a component on the desktop, as ImageMagick's import takes it. */
juce::String windowIdOf (juce::Component& component);

/** Writes the image of an X window to a PNG through ImageMagick's import; an error text, empty on success. */
juce::String captureWindow (const juce::String& windowId, const juce::File& target);
} // namespace qv::host
