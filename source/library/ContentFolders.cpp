/*
 * Takes two paths from environment variables through the platform layer; only the content
 * directory passes a fallback for an unset variable.
 */
#include "library/ContentFolders.h"

#include "platform/Platform.h"

namespace qv
{
juce::File getContentDirectory()
{
    return platform::getPathFromEnvironment ("QUORVEL_CONTENT_DIR", platform::getRoamingAppDataDirectory().getChildFile (
                                                                        "Application Support/Velmira/Quorvel"));
}

juce::File getLibraryFileFromEnvironment()
{
    return platform::getPathFromEnvironment ("QUORVEL_LIBRARY_FILE");
}
} // namespace qv
