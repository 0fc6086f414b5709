/*
 * Picks two locations from environment variables, read afresh on every call, without checking that
 * either exists.
 */
#include "processor/ContentFolders.h"

#include "platform/Platform.h"

namespace qv
{
juce::File getContentDirectory()
{
    const auto fromEnvironment = platform::getEnvironmentVariable ("QUORVEL_CONTENT_DIR");
    if (fromEnvironment.isNotEmpty())
        return juce::File (fromEnvironment);

    return platform::getRoamingAppDataDirectory().getChildFile ("Application Support/Velmira/Quorvel");
}

juce::File getLibraryFileFromEnvironment()
{
    const auto fromEnvironment = platform::getEnvironmentVariable ("QUORVEL_LIBRARY_FILE");
    // There is no fallback here: with the variable unset or empty, the caller gets a File without
    // a path.
    return fromEnvironment.isNotEmpty() ? juce::File (fromEnvironment) : juce::File();
}
} // namespace qv
