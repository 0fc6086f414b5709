#include "processor/QuorvelProcessor.h"

#include "model/StateIds.h"
#include "model/TextLimits.h"
#include "platform/Platform.h"
#include "processor/ParameterRepair.h"
#include "processor/StateStreamReader.h"
#include "processor/StateValues.h"

namespace qv
{
// --- Session values ----------------------------------------------------------------------------

void QuorvelProcessor::writeSessionValues (juce::ValueTree& root) const
{
    root.setProperty (StateIds::guiScaleUI, (double) getGuiScale(), nullptr);
    const auto& vaultSettings = vault.getSettings();
    root.setProperty (StateIds::vaultStereo, vaultSettings.stereo, nullptr);
    root.setProperty (StateIds::vaultBits, vaultSettings.bits > 23 ? 24 : 16, nullptr);
    root.setProperty (StateIds::vaultKitScale, vaultSettings.kitScale, nullptr);
}

void QuorvelProcessor::restoreSessionValues (const juce::ValueTree& root)
{
    // A scale of zero, below zero or not finite would collapse or blow up the editor window.
    const auto scale = readFloat (root, StateIds::guiScaleUI, 1.0f, 1.0f);
    setGuiScale (scale > 0.0f ? scale : 1.0f);

    auto settings = vault.getSettings();
    settings.stereo = readBool (root, StateIds::vaultStereo, true, settings.stereo);
    settings.bits = readInt (root, StateIds::vaultBits, 16, settings.bits);
    settings.kitScale = juce::jlimit (0, 2, readInt (root, StateIds::vaultKitScale, 0, settings.kitScale));
    vault.setSettings (settings);
}

// --- The processor's state operations ----------------------------------------------------------

juce::ValueTree QuorvelProcessor::createStateTree (bool includeSession)
{
    const juce::ScopedLock lock (stateLock);

    juce::ValueTree root { StateIds::quorvel };
    root.setProperty (StateIds::version, stateTreeVersion, nullptr);
    if (includeSession)
        writeSessionValues (root);

    // copyState flushes the parameter values into the tree and copies it under the tree's lock.
    root.appendChild (apvts.copyState(), nullptr);

    // A copy, so that the state never shares a node with the store.
    if (const auto metadata = libraryStore.toValueTree(); metadata.isValid())
        root.appendChild (metadata.createCopy(), nullptr);

    if (auto current = currentSample.createStateTree(); current.isValid())
        root.appendChild (current, nullptr);

    return root;
}

bool QuorvelProcessor::restoreFromStateTree (const juce::ValueTree& tree, bool fromSession)
{
    if (! tree.isValid() || ! tree.hasType (StateIds::quorvel))
        return false;

    // The library may wait for another instance to finish with its file. The store takes its own
    // locks, so stateLock is not held meanwhile and the message thread's timers carry on; the
    // sample below then finds its records.
    libraryStore.restoreFromValueTree (tree.getChildWithName (MetadataIds::sampleMetadataStore));

    // The sample is decoded before the lock is taken: a host restoring a project on its own thread
    // never holds up the editor for as long as a file takes to decode.
    const auto current = tree.getChildWithName (StateIds::currentSample);
    auto decoded = currentSample.decodeSaved (current);

    const juce::ScopedLock lock (stateLock);

    if (fromSession)
        restoreSessionValues (tree);

    // Parameters first, so the sample below is built with the restored reverse switch.
    restoreParameters (apvts, tree.getChildWithName (apvts.state.getType()));
    currentSample.restore (current, std::move (decoded));
    currentSample.bumpGeneration();
    return true;
}

bool QuorvelProcessor::getGruskDrawerOpen()
{
    const juce::ScopedLock lock (stateLock);
    return (bool) apvts.state.getProperty (StateIds::gruskDrawerOpen, false);
}

void QuorvelProcessor::setGruskDrawerOpen (bool open)
{
    const juce::ScopedLock lock (stateLock);
    apvts.state.setProperty (StateIds::gruskDrawerOpen, open, nullptr);
}

void QuorvelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The stream writes over the block from its start and trims it to the written length when it closes.
    juce::MemoryOutputStream stream (destData, false);
    createStateTree (true).writeToStream (stream);
}

void QuorvelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    restoreFromStateTree (readStateStream (data, (size_t) sizeInBytes), true);
}
} // namespace qv
