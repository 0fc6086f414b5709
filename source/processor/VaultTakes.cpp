#include "processor/QuorvelProcessor.h"

#include "processor/VaultFiles.h"

namespace qv
{
juce::String QuorvelProcessor::startVaultTake()
{
    // prepareToPlay hands the recorder's take over under the same lock, from the host's thread.
    const juce::ScopedLock lock (stateLock);
    return vaultData.recorder.startTake (getVaultDirectory());
}

void QuorvelProcessor::requestVaultStop()
{
    vaultData.recorder.requestStop();
}

juce::String QuorvelProcessor::takePendingMessage()
{
    const juce::ScopedLock lock (stateLock);
    auto message = vaultData.pendingMessage;
    vaultData.pendingMessage.clear();
    return message;
}

void QuorvelProcessor::finaliseTake()
{
    const juce::ScopedLock lock (stateLock);
    vaultData.recorder.discardAbortedTake();
    fileEndedTake (vaultData.recorder.releaseFinishedTake());
    publishFiledTakes();
}

std::vector<TakeInfo> QuorvelProcessor::getTakes() const
{
    const juce::ScopedLock lock (stateLock);
    return vaultData.takes;
}

VaultSettings QuorvelProcessor::getVaultSettings() const
{
    const juce::ScopedLock lock (stateLock);
    return vaultData.settings;
}

void QuorvelProcessor::setVaultSettings (const VaultSettings& settings)
{
    const juce::ScopedLock lock (stateLock);
    vaultData.settings = settings;
}

void QuorvelProcessor::fileEndedTake (VaultRecorder::EndedTake take)
{
    if (! take.exists())
        return;

    // What the take is named and written as is fixed when it ends, not when the IO thread gets to it.
    vaultData.finaliser.add ({ std::move (take), getVaultDirectory(), makeTokenBaseName(), vaultData.settings });
}

void QuorvelProcessor::publishFiledTakes()
{
    const auto filed = vaultData.finaliser.takeFiledPaths();
    if (filed.isEmpty())
        return;

    listTakes (vaultData.takes);
    vaultData.pendingMessage = filed[filed.size() - 1];
}
} // namespace qv
