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
    root.setProperty (StateIds::vaultStereo, vaultData.settings.stereo, nullptr);
    root.setProperty (StateIds::vaultBits, vaultData.settings.bits > 23 ? 24 : 16, nullptr);
    root.setProperty (StateIds::vaultKitScale, vaultData.settings.kitScale, nullptr);
}

void QuorvelProcessor::restoreSessionValues (const juce::ValueTree& root)
{
    // A scale of zero, below zero or not finite would collapse or blow up the editor window.
    const auto scale = readFloat (root, StateIds::guiScaleUI, 1.0f, 1.0f);
    setGuiScale (scale > 0.0f ? scale : 1.0f);

    auto& vault = vaultData.settings;
    vault.stereo = readBool (root, StateIds::vaultStereo, true, vault.stereo);
    vault.bits = readInt (root, StateIds::vaultBits, 16, vault.bits);
    vault.kitScale = juce::jlimit (0, 2, readInt (root, StateIds::vaultKitScale, 0, vault.kitScale));
}

// --- The current sample ------------------------------------------------------------------------

juce::ValueTree QuorvelProcessor::createCurrentSampleTree() const
{
    juce::ValueTree current { StateIds::currentSample };
    current.setProperty (StateIds::path, currentSample.path, nullptr);
    current.setProperty (StateIds::name, currentSample.name, nullptr);
    current.setProperty (StateIds::rootNote, audio.engine.rootNote.load(), nullptr);
    writeEditsToState (editing.edits, getLoopRegion(), current);
    return current;
}

void QuorvelProcessor::unloadSample()
{
    currentSample.state = SampleState::none;
    currentSample.path.clear();
    currentSample.name.clear();
    currentSample.loaded.reset();
    currentSample.playback.reset();
    audio.engine.setSample ({});
}

namespace
{
// Only a full path can name the saved file; a relative one would be resolved against whatever
// folder the host happens to run in.
bool isLoadablePath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && platform::isExistingFile (juce::File (path));
}
} // namespace

void QuorvelProcessor::applySavedEdits (const juce::ValueTree& current, int root)
{
    audio.engine.rootNote.store (juce::jlimit (0, 127, root));
    currentSample.rootInfo = { root, RootNoteSource::savedMetadata, "from session state: " + getNoteName (root) };

    // Damaged values keep what the load just set: the library's edits or the defaults.
    editing.edits = readEditsFromState (current, editing.edits);
    rebuildPlaybackSample();
}

void QuorvelProcessor::restoreSample (const juce::ValueTree& current)
{
    if (! current.isValid())
    {
        unloadSample();
        return;
    }

    const auto path = limitLength (current[StateIds::path].toString(), maxPathLength);
    const auto name = limitLength (current[StateIds::name].toString(), maxNameLength);
    const auto root = readInt (current, StateIds::rootNote, 60, 60);

    // A file that cannot be loaded keeps its path, name and root for recovery; its edits are dropped.
    if (isLoadablePath (path) && loadSampleFile (juce::File (path)).wasOk())
        applySavedEdits (current, root);
    else
        markSampleMissing (path, name, root);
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

    if (currentSample.path.isNotEmpty())
        root.appendChild (createCurrentSampleTree(), nullptr);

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

    const juce::ScopedLock lock (stateLock);

    if (fromSession)
        restoreSessionValues (tree);

    // Parameters first, so the sample below is built with the restored reverse switch.
    restoreParameters (apvts, tree.getChildWithName (apvts.state.getType()));
    restoreSample (tree.getChildWithName (StateIds::currentSample));
    bumpSampleGeneration();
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
