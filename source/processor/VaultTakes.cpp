#include "processor/QuorvelProcessor.h"

#include "platform/Platform.h"
#include "processor/VaultFiles.h"

namespace qv
{
juce::String QuorvelProcessor::startVaultTake()
{
    return vaultRecorder.startTake();
}

void QuorvelProcessor::requestVaultStop()
{
    vaultRecorder.requestStop();
}

juce::String QuorvelProcessor::takePendingMessage()
{
    auto message = pendingMessage;
    pendingMessage.clear();
    return message;
}

void QuorvelProcessor::finaliseTake()
{
    if (vaultRecorder.state.load() == VaultRecorder::aborted)
    {
        vaultRecorder.discardAbortedTake();
        return;
    }

    int frames = 0;
    const auto take = vaultRecorder.finishTake (frames);
    if (take == juce::File())
        return;

    const auto folder = getVaultDirectory();
    if (! platform::isExistingFile (take) || frames < 1 || ensureDirectory (folder).failed())
    {
        take.deleteFile();
        return;
    }

    listTakes (takes);
    const int number = nextTakeNumber (takes);
    const auto base = makeTokenBaseName();
    const auto destination = folder.getChildFile (makeTakeFileName (base, number)).getNonexistentSibling (true);

    if (transcodeTake (destination, take, vaultSettings).isEmpty())
    {
        take.deleteFile();
        listTakes (takes);
        pendingMessage = destination.getFullPathName();
        return;
    }

    // The temporary file is the only copy of the recording: keep it where the user sees it, under a
    // name that says it is not in the Vault's format, and announce that file instead.
    const auto kept = folder.getChildFile (makeTakeFileName (base, number).upToLastOccurrenceOf (".wav", false, false)
                                           + " UNCONVERTED.wav")
                          .getNonexistentSibling (true);
    pendingMessage = take.moveFileTo (kept) ? kept.getFullPathName() : take.getFullPathName();
    listTakes (takes);
}
} // namespace qv
