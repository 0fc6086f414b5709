#include "library/FactoryContent.h"

#include "library/FactoryPresets.h"
#include "library/FactorySamples.h"
#include "platform/Platform.h"

namespace qv
{
namespace
{
constexpr int factoryContentVersion = 1;

juce::File markerFileIn (const juce::File& contentDir)
{
    return contentDir.getChildFile ("factory_version_" + juce::String (factoryContentVersion) + ".txt");
}

/** Writes the sixteen factory files; true when all of them were written. */
bool generateContent (const juce::File& contentDir, const juce::ValueTree& defaultParams)
{
    const auto samplesFolder = contentDir.getChildFile ("Factory Samples");
    const auto presetsFolder = contentDir.getChildFile ("Factory Presets");
    samplesFolder.createDirectory();
    presetsFolder.createDirectory();

    const bool samplesWritten = synthesizeSamples (samplesFolder);
    const bool presetsWritten = writeFactoryPresets (presetsFolder, samplesFolder, defaultParams);
    return samplesWritten && presetsWritten;
}

/** The named lock is a file lock here, and file locks belong to the whole process: without this,
    two threads of one process constructing processors would both generate. */
juce::CriticalSection& processWideGenerationLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

void installFactoryContent (const juce::File& contentDir, const juce::ValueTree& defaultParams)
{
    const auto marker = markerFileIn (contentDir);
    contentDir.getChildFile ("User Presets").createDirectory();

    // Every start after the first ends here, without touching the lock.
    if (platform::isExistingFile (marker))
        return;

    const juce::ScopedLock processLock (processWideGenerationLock());
    juce::InterProcessLock namedLock ("QuorvelFactoryContent");
    const juce::InterProcessLock::ScopedLockType namedScope (namedLock);

    // Another process or instance may have finished while this one waited.
    if (platform::isExistingFile (marker))
        return;

    if (generateContent (contentDir, defaultParams))
        marker.replaceWithText ("Quorvel factory content v" + juce::String (factoryContentVersion) + "\n");
}
} // namespace qv
