#pragma once

#include <juce_core/juce_core.h>

// The few operating-system services the program calls directly, kept in one place so the rest of
// the code stays portable. Every function may be called from any thread except the audio thread.
namespace qv::platform
{
/** The value of an environment variable; an unset and an empty variable both give "". */
juce::String getEnvironmentVariable (const juce::String& name);

/** The path an environment variable names, or the fallback when the variable is unset or empty. */
juce::File getPathFromEnvironment (const juce::String& name, const juce::File& fallback = {});

/** The user's roaming application-data folder (per-user settings that follow the user). */
juce::File getRoamingAppDataDirectory();

/** The user's music folder. */
juce::File getMusicDirectory();

/** True when the path names an existing file that may be read: a regular file, links followed
    (isRegularFile, platform/FileReading.h), so neither a folder nor a FIFO, socket or device. */
bool isExistingFile (const juce::File& file);

/** True when the path names an existing folder. */
bool isExistingDirectory (const juce::File& folder);

/** Creates the folder (with its parents) unless it exists: "Could not create " + path on failure. */
juce::Result ensureDirectory (const juce::File& folder);

/** Gives the rest of the time slice to other threads (a zero-length sleep). */
void yieldThread() noexcept;

/** An exclusive claim on a file for as long as the object lives, which every other claim on the same
    file sees, from this process or another: a file that nobody claims is not in use by any instance.
    The claim does not stop anyone from reading, writing, renaming or deleting the file. */
class FileClaim
{
public:
    enum class Opening
    {
        existingOnly,   // claims a file that is there
        createIfMissing // creates an empty file first when there is none
    };

    FileClaim (const juce::File& file, Opening opening);
    ~FileClaim();

    /** False when another claim holds the file, or it could not be opened. */
    bool isHeld() const noexcept { return handle != invalidHandle; }

private:
    static constexpr juce::pointer_sized_int invalidHandle = -1;
    juce::pointer_sized_int handle = invalidHandle;

    JUCE_DECLARE_NON_COPYABLE (FileClaim)
};
} // namespace qv::platform
