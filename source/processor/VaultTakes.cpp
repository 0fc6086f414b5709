#include "processor/QuorvelProcessor.h"

#include "processor/VaultFiles.h"

namespace qv
{
juce::String QuorvelProcessor::startVaultTake()
{
    // prepareToPlay hands the recorder's take over under the same lock, from the host's thread.
    const juce::ScopedLock lock (stateLock);
    return vaultRecorder.startTake (getVaultDirectory());
}

void QuorvelProcessor::requestVaultStop()
{
    vaultRecorder.requestStop();
}

juce::String QuorvelProcessor::takePendingMessage()
{
    const juce::ScopedLock lock (stateLock);
    auto message = pendingMessage;
    pendingMessage.clear();
    return message;
}

void QuorvelProcessor::finaliseTake()
{
    const juce::ScopedLock lock (stateLock);
    vaultRecorder.discardAbortedTake();
    fileEndedTake (vaultRecorder.releaseFinishedTake());
    publishFiledTakes();
}

void QuorvelProcessor::fileEndedTake (VaultRecorder::EndedTake take)
{
    if (! take.exists())
        return;

    // What the take is named and written as is fixed when it ends, not when the IO thread gets to it.
    takeFinaliser.add ({ std::move (take), getVaultDirectory(), makeTokenBaseName(), vaultSettings });
}

void QuorvelProcessor::publishFiledTakes()
{
    const auto filed = takeFinaliser.takeFiledPaths();
    if (filed.isEmpty())
        return;

    listTakes (takes);
    pendingMessage = filed[filed.size() - 1];
}
} // namespace qv
