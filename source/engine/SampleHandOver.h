#pragma once

#include "engine/SampleData.h"

#include <array>
#include <atomic>
#include <memory>

namespace qv
{
/** Hands the playback sample from the message thread to the audio thread without a lock, and
    makes sure the audio thread never frees a sample: every sample it lets go of goes back to the
    message thread, which releases it at its next hand-over (or at destruction).
    swapFlag guards pendingSample, pendingValid, releaseQueue and releaseCount; whoever takes it
    holds it only for a few pointer moves. */
class SampleHandOver
{
public:
    static constexpr int releaseSlots = 8;
    static constexpr int heldBackSlots = 40; // one per voice of the engine

    /** Message thread: offers a new sample (empty = no sample). Never blocks the audio thread;
        waits for it only while a block is taking over a sample. */
    void offer (std::shared_ptr<SampleData> newSample);

    /** Audio thread, at the start of a block: takes an offered sample as the current one. */
    void takeOffered() noexcept;

    /** Audio thread: the sample new notes play. */
    const std::shared_ptr<SampleData>& current() const noexcept { return currentSample; }

    /** Audio thread: lets go of a voice's reference to a sample without freeing it here. */
    void park (std::shared_ptr<SampleData>& sample) noexcept;

private:
    void retireUnderFlag (std::shared_ptr<SampleData>& sample) noexcept;
    void holdBack (std::shared_ptr<SampleData>& sample) noexcept;
    bool tryTakeSwapFlag() noexcept;
    void releaseSwapFlag() noexcept;

    std::shared_ptr<SampleData> currentSample; // audio thread
    std::shared_ptr<SampleData> pendingSample;
    bool pendingValid = false;
    std::atomic<int> swapFlag { 0 };
    std::array<std::shared_ptr<SampleData>, releaseSlots> releaseQueue;
    int releaseCount = 0;
    // Audio-thread only: retired samples that found the flag busy or the queue full, passed to
    // the queue at the next successful take so the audio thread does not free them.
    std::array<std::shared_ptr<SampleData>, heldBackSlots> heldBackSamples;
    int heldBackCount = 0;
};
} // namespace qv
