/*
 * Picks one file out of a drop: the first path that exists and looks like audio, or else the first
 * path whatever it is.
 */
#include "editor/FileDrop.h"

#include "platform/Platform.h"

namespace qv
{
namespace
{
/** Dropped paths are full paths; anything else names no file. */
juce::File fileAt (const juce::String& path)
{
    // The check comes first because juce::File expects an absolute path.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

/** The extensions of every format's wildcard ("*.wav;*.aiff;..."), as "wav;aiff;...". */
juce::String extensionsOf (const juce::AudioFormatManager& formats)
{
    auto patterns = juce::StringArray::fromTokens (formats.getWildcardForAllFormats(), ";", {});
    juce::StringArray extensions;
    for (auto pattern : patterns)
        if (pattern.trim().startsWith ("*."))
            extensions.add (pattern.trim().substring (2));
    return extensions.joinIntoString (";");
}
} // namespace

bool isAudioFile (const juce::AudioFormatManager& formats, const juce::File& file)
{
    if (file == juce::File() || ! platform::isExistingFile (file))
        return false;

    // A file without an extension passes, since its name cannot rule it out.
    return file.getFileExtension().isEmpty() || file.hasFileExtension (extensionsOf (formats));
}

std::optional<juce::File> chooseDroppedFile (const juce::AudioFormatManager& formats, const juce::StringArray& paths)
{
    if (paths.isEmpty())
        return std::nullopt;

    for (const auto& path : paths)
        if (const auto file = fileAt (path); isAudioFile (formats, file))
            return file;

    // With no audio file among them, the first path is still returned, so only an empty drop gives
    // nullopt; a relative first path gives an empty File.
    return fileAt (paths[0]);
}
} // namespace qv
