#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qv
{
/** library.xml on disk, always read and written whole. A write goes to a temporary sibling that
    then replaces the file, so that no reader ever meets half a library. Takes no lock: the store
    holds its locks around every call. Any thread but the audio thread. */
class LibraryFile
{
public:
    enum class ReadOutcome
    {
        noFile,
        loaded,
        unreadable
    };

    explicit LibraryFile (const juce::File& location) : file (location) {}

    const juce::File& getFile() const { return file; }

    /** Replaces library with the file's tree when the file holds one of the same type; leaves it
        as it was when there is no file or the file cannot be read as one. When the file could
        not even be read (no regular file, or far larger than any library), gives the reason. */
    ReadOutcome readInto (juce::ValueTree& library, juce::String* whyUnreadable = nullptr) const;

    /** Keeps an unreadable file beside the new one, under a name of its own. */
    juce::Result moveAside() const;

    /** Writes the whole library, creating the file's folder when needed; a file the user may not
        write is left as it is and the write fails. */
    juce::Result write (const juce::ValueTree& library) const;

private:
    juce::File file;
};
} // namespace qv
