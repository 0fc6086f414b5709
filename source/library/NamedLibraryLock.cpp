#include "library/NamedLibraryLock.h"

#include <atomic>

namespace qv
{
namespace
{
// The time the named mutex was last released by this process.
std::atomic<juce::uint32>& lastRelease()
{
    static std::atomic<juce::uint32> milliseconds { 0 };
    return milliseconds;
}

bool enterWithin (juce::InterProcessLock& mutex, int waitMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! mutex.enter (0))
    {
        if (juce::Time::getMillisecondCounter() - start >= (juce::uint32) waitMs)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}
} // namespace

int NamedLibraryLock::handOverMsLeft()
{
    const auto sinceRelease = juce::Time::getMillisecondCounter() - lastRelease().load();
    return sinceRelease < (juce::uint32) handOverPauseMs ? handOverPauseMs - (int) sinceRelease : 0;
}

NamedLibraryLock::ScopedHold::ScopedHold (NamedLibraryLock& lock)
    : mutex (lock.mutex), held (enterWithin (mutex, waitMs))
{}

NamedLibraryLock::ScopedHold::~ScopedHold()
{
    if (held)
        mutex.exit();
    lastRelease() = juce::Time::getMillisecondCounter();
}
} // namespace qv
