// Test entry point: every test process gets its own temporary folders for everything the program
// would otherwise write into the user's home, and a JUCE message manager on the test thread.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
juce::File makeProcessFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("qv-tests-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    folder.createDirectory();
    return folder;
}

void pointEnvironmentAt (const juce::File& folder)
{
    const auto set = [] (const char* name, const juce::File& f) { ::setenv (name, f.getFullPathName().toRawUTF8(), 1); };
    set ("QUORVEL_CONTENT_DIR", folder.getChildFile ("content"));
    set ("QUORVEL_LIBRARY_FILE", folder.getChildFile ("content/library.xml"));
    set ("QUORVEL_VAULT_DIR", folder.getChildFile ("vault"));
    set ("QUORVEL_COLLECT_DIR", folder.getChildFile ("collect"));
    ::unsetenv ("QUORVEL_AUTOLOAD");
    ::unsetenv ("QUORVEL_AUTOLOOP");
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto folder = makeProcessFolder();
    pointEnvironmentAt (folder);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    folder.deleteRecursively();
    return result;
}
