#include "platform/Platform.h"

#include <cstdlib>
#include <thread>

namespace qv::platform
{
juce::String getEnvironmentVariable (const juce::String& name)
{
    if (const char* value = std::getenv (name.toRawUTF8()))
        return juce::String::fromUTF8 (value);
    return {};
}

juce::File getPathFromEnvironment (const juce::String& name, const juce::File& fallback)
{
    const auto value = getEnvironmentVariable (name);
    return value.isNotEmpty() ? juce::File (value) : fallback;
}

juce::File getRoamingAppDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File getMusicDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

bool isExistingFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

bool isExistingDirectory (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && folder.isDirectory();
}

void yieldThread() noexcept
{
    std::this_thread::yield();
}
} // namespace qv::platform
