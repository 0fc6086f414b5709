#include "engine/SampleHandOver.h"

#include "platform/Platform.h"

namespace qv
{
bool SampleHandOver::tryTakeSwapFlag() noexcept
{
    int expected = 0;
    return swapFlag.compare_exchange_strong (expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void SampleHandOver::releaseSwapFlag() noexcept
{
    swapFlag.store (0, std::memory_order_release);
}

void SampleHandOver::offer (std::shared_ptr<SampleData> newSample)
{
    // The audio thread holds the flag only for a few pointer moves: spin briefly, then yield.
    bool taken = tryTakeSwapFlag();
    for (int attempt = 0; attempt < 20 && ! taken; ++attempt)
        taken = tryTakeSwapFlag();
    while (! taken)
    {
        platform::yieldThread();
        taken = tryTakeSwapFlag();
    }

    // Everything replaced or retired is released here, on the message thread, once the flag is free.
    std::array<std::shared_ptr<SampleData>, releaseSlots> retired;
    auto replacedPending = std::move (pendingSample);
    pendingSample = std::move (newSample);
    pendingValid = true;
    for (int i = 0; i < releaseCount; ++i)
        retired[(size_t) i] = std::move (releaseQueue[(size_t) i]);
    releaseCount = 0;
    releaseSwapFlag();
}

void SampleHandOver::takeOffered() noexcept
{
    if (! tryTakeSwapFlag())
        return;

    for (int i = 0; i < heldBackCount; ++i)
        retireUnderFlag (heldBackSamples[(size_t) i]);
    int kept = 0;
    for (int i = 0; i < heldBackCount; ++i)
        if (heldBackSamples[(size_t) i] != nullptr)
            heldBackSamples[(size_t) kept++] = std::move (heldBackSamples[(size_t) i]);
    heldBackCount = kept;

    if (pendingValid)
    {
        std::shared_ptr<SampleData> previous = std::move (currentSample);
        currentSample = std::move (pendingSample);
        pendingValid = false;
        retireUnderFlag (previous);
        releaseSwapFlag();
        holdBack (previous);
        return;
    }
    releaseSwapFlag();
}

void SampleHandOver::retireUnderFlag (std::shared_ptr<SampleData>& sample) noexcept
{
    if (sample == nullptr)
        return;
    // A queued reference to the same sample outlives this one: the message thread cannot empty
    // the queue while the flag is held.
    for (int i = 0; i < releaseCount; ++i)
        if (releaseQueue[(size_t) i] == sample)
        {
            sample.reset();
            return;
        }
    if (releaseCount < releaseSlots)
        releaseQueue[(size_t) releaseCount++] = std::move (sample);
}

void SampleHandOver::holdBack (std::shared_ptr<SampleData>& sample) noexcept
{
    if (sample == nullptr)
        return;
    for (int i = 0; i < heldBackCount; ++i)
        if (heldBackSamples[(size_t) i] == sample)
        {
            sample.reset();
            return;
        }
    if (heldBackCount < (int) heldBackSamples.size())
        heldBackSamples[(size_t) heldBackCount++] = std::move (sample);
    else
        sample.reset(); // overflow: the only place the audio thread may free a sample
}

void SampleHandOver::park (std::shared_ptr<SampleData>& sample) noexcept
{
    if (sample == nullptr)
        return;
    // The current sample stays owned by currentSample, so dropping this reference cannot free it.
    if (sample == currentSample)
    {
        sample.reset();
        return;
    }
    if (tryTakeSwapFlag())
    {
        retireUnderFlag (sample);
        releaseSwapFlag();
    }
    holdBack (sample);
}
} // namespace qv
