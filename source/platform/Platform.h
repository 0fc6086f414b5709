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

/** True when the path names an existing file that is not a folder. */
bool isExistingFile (const juce::File& file);

/** True when the path names an existing folder. */
bool isExistingDirectory (const juce::File& folder);

/** Gives the rest of the time slice to other threads (a zero-length sleep). */
void yieldThread() noexcept;
} // namespace qv::platform
