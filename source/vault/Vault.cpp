#include "vault/Vault.h"

#include "vault/Printing.h"

#include <utility>

namespace qv
{
Vault::Vault() = default;

void Vault::start()
{
    thread.startThread();
}

void Vault::stop()
{
    // Filing a long take takes a while; the recorder and the folder it uses must outlive it.
    finaliser.waitUntilDone();
    thread.stopThread (2000);
}

void Vault::recoverCrashedTakes()
{
    // Nobody knows any more which sample such a take was recorded with.
    const auto kept = recoverLeftoverTakes (getVaultDirectory(), cleanTokenBaseName ({}));
    if (kept.isEmpty())
        return;

    listTakes (takes);
    pendingMessage = { kept[kept.size() - 1], false };
}

void Vault::prepare (double sampleRate, const juce::String& baseName)
{
    // A take in progress ends here and goes into the Vault with what it holds; the new rate gets a
    // fresh recorder.
    endTakeInProgress (baseName);
    recorder.prepare (sampleRate, thread);
}

void Vault::endTakeInProgress (const juce::String& baseName)
{
    fileEndedTake (recorder.endTakeInProgress(), baseName);
}

juce::String Vault::startTake()
{
    return recorder.startTake (getVaultDirectory());
}

void Vault::requestStop() noexcept
{
    recorder.requestStop();
}

void Vault::finaliseTake (const std::function<juce::String()>& baseName)
{
    recorder.discardAbortedTake();
    if (auto take = recorder.releaseFinishedTake(); take.exists())
        fileEndedTake (std::move (take), baseName());
    publishFiledTakes();
}

FiledTake Vault::takePendingMessage()
{
    return std::exchange (pendingMessage, {});
}

void Vault::recordBlock (const juce::AudioBuffer<float>& block) noexcept
{
    const int state = recorder.state.load();
    if ((state == VaultRecorder::armed || state == VaultRecorder::recording) && block.getNumChannels() > 0)
        recorder.pushBlock (block.getReadPointer (0), block.getNumChannels() > 1 ? block.getReadPointer (1) : nullptr,
                            block.getNumSamples());
}

double Vault::getRecordedSeconds() const noexcept
{
    const double rate = recorder.sampleRate.load();
    return rate > 0.0 ? (double) recorder.writtenSamples.load() / rate : 0.0;
}

void Vault::fileEndedTake (VaultRecorder::EndedTake take, const juce::String& baseName)
{
    if (! take.exists())
        return;

    // What the take is named and written as is fixed when it ends, not when the IO thread gets to it.
    finaliser.add ({ std::move (take), getVaultDirectory(), baseName, settings });
}

void Vault::publishFiledTakes()
{
    const auto filed = finaliser.takeFiled();
    if (filed.empty())
        return;

    // One message for the tick: the last take, cut short when any of them was.
    listTakes (takes);
    pendingMessage = filed.back();
    for (const auto& take : filed)
        pendingMessage.cutShort = pendingMessage.cutShort || take.cutShort;
}
} // namespace qv
