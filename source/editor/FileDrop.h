#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace qv
{
/** True for an existing file (never a folder) whose extension, in any letter case, is one the
    formats read, or that has no extension at all (the loader then decides). */
bool isAudioFile (const juce::AudioFormatManager& formats, const juce::File& file);

/** The file a drop of these paths loads: the first audio file, else the first path, so that the
    loader can say why it cannot be read; nothing when no path was dropped. */
std::optional<juce::File> chooseDroppedFile (const juce::AudioFormatManager& formats, const juce::StringArray& paths);
} // namespace qv
