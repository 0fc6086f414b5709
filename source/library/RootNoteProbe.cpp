/*
 * Finds a sample's root note from its file name or, failing that, by decoding the audio and
 * detecting it; 60 stands in when neither gives one.
 */
#include "library/RootNoteProbe.h"

#include "engine/RootNote.h"
#include "engine/SampleData.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace qv
{
int rootNoteOfUnsavedFile (const juce::String& path)
{
    constexpr int defaultRoot = 60;
    // juce::File expects an absolute path, so others stop here.
    if (! juce::File::isAbsolutePath (path))
        return defaultRoot;

    const juce::File file (path);
    if (const auto fromName = rootNoteFromFileName (file.getFileNameWithoutExtension()))
        return *fromName;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String error;
    if (const auto sample = decodeAudioFile (formats, file, error))
        if (const auto detected = detectRootNote (*sample, -1, -1))
            return *detected;

    return defaultRoot;
}
} // namespace qv
