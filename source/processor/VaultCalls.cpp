/*
 * Passes the processor's recording and printing calls on to the vault, adding the sample's name,
 * the root note and the sound settings. Calls that touch shared state hold stateLock, and printing
 * takes it only for short reads, so a long render does not block other users of the lock.
 */
#include "processor/QuorvelProcessor.h"

#include "engine/OfflineRender.h"
#include "processor/AudioParts.h"
#include "vault/Printing.h"

namespace qv
{
// prepareToPlay hands the recorder's take over under the same lock, from the host's thread.
juce::String QuorvelProcessor::startVaultTake()
{
    const juce::ScopedLock lock (stateLock);
    return vault.startTake();
}

void QuorvelProcessor::requestVaultStop()
{
    vault.requestStop();
}

FiledTake QuorvelProcessor::takePendingMessage()
{
    const juce::ScopedLock lock (stateLock);
    return vault.takePendingMessage();
}

void QuorvelProcessor::finaliseTake()
{
    // The callback takes stateLock again through makeTokenBaseName, which works because
    // juce::CriticalSection is re-entrant on the same thread.
    const juce::ScopedLock lock (stateLock);
    vault.finaliseTake ([this] { return makeTokenBaseName(); });
}

std::vector<TakeInfo> QuorvelProcessor::getTakes() const
{
    // The returned vector is built before the lock is released, so the caller can walk it without
    // holding stateLock.
    const juce::ScopedLock lock (stateLock);
    return vault.getTakes();
}

VaultSettings QuorvelProcessor::getVaultSettings() const
{
    const juce::ScopedLock lock (stateLock);
    return vault.getSettings();
}

void QuorvelProcessor::setVaultSettings (const VaultSettings& settings)
{
    const juce::ScopedLock lock (stateLock);
    vault.setSettings (settings);
}

juce::String QuorvelProcessor::makeTokenBaseName()
{
    const juce::ScopedLock lock (stateLock);
    return cleanTokenBaseName (currentSample.getName());
}

juce::Result QuorvelProcessor::renderTokenToFile (int note, const juce::File& target)
{
    OfflineRenderRequest request;
    {
        // Only the hand-over happens under the lock: the playback sample is immutable, so the render
        // may go on with it while the message thread publishes a new one.
        const juce::ScopedLock lock (stateLock);
        request.sample = currentSample.getLoadedPlayback();
        if (request.sample == nullptr)
            return juce::Result::fail ("No sample loaded.");
        request.rootNote = audio.engine.rootNote.load();
    }

    request.note = note;
    request.engine = makeEngineSettings();
    request.lofi = makeLofiSettings();
    const auto* outputGain = audio.params.of<ParamIds::outputGain>();
    // Without the parameter the gain is 0 dB, which leaves the level unchanged.
    request.outputGainDb = outputGain != nullptr ? outputGain->load() : 0.0f;
    return vault.renderToken (request, target);
}

juce::Result QuorvelProcessor::printToken (juce::String* printedPath)
{
    return vault.printToken (makeTokenBaseName(), audio.engine.rootNote.load(), renderNoteIntoFile(), printedPath);
}

juce::Result QuorvelProcessor::printKit (juce::String* kitFolderPath)
{
    return vault.printKit (makeTokenBaseName(), audio.engine.rootNote.load(), renderNoteIntoFile(), kitFolderPath);
}

Vault::RenderNote QuorvelProcessor::renderNoteIntoFile()
{
    // The callback captures this, so it must not be called after the processor is gone.
    return [this] (int note, const juce::File& target) { return renderTokenToFile (note, target); };
}
} // namespace qv
