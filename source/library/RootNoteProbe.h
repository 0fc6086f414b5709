#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** The root note a load finds for a file without saved metadata: the note its name gives, else
    the pitch detected in its audio, else 60. Decodes the file, so it is never called under the
    library's locks. Any thread but the audio thread. */
int rootNoteOfUnsavedFile (const juce::String& path);
} // namespace qv
