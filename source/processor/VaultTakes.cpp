#include "processor/QuorvelProcessor.h"

#include "processor/VaultFiles.h"

#include <utility>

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

FiledTake QuorvelProcessor::takePendingMessage()
{
    const juce::ScopedLock lock (stateLock);
    return std::exchange (vaultData.pendingMessage, {});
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
    const auto filed = vaultData.finaliser.takeFiled();
    if (filed.empty())
        return;

    // One message for the tick: the last take, cut short when any of them was.
    listTakes (vaultData.takes);
    vaultData.pendingMessage = filed.back();
    for (const auto& take : filed)
        vaultData.pendingMessage.cutShort = vaultData.pendingMessage.cutShort || take.cutShort;
}
} // namespace qv
