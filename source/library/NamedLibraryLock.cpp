#include "library/NamedLibraryLock.h"

#include <juce_events/juce_events.h>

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

/** Counts down one wait over several steps; a wait without limit never runs out. */
class Deadline
{
public:
    explicit Deadline (int ms) : limitMs (ms) {}

    bool passed() const { return limitMs != NamedLibraryLock::noLimit && elapsed() >= (juce::uint32) limitMs; }

    /** A pause of at most ms that does not run past the deadline. */
    int pauseOf (int ms) const
    {
        return limitMs == NamedLibraryLock::noLimit ? ms : juce::jmax (0, juce::jmin (ms, limitMs - (int) elapsed()));
    }

private:
    juce::uint32 elapsed() const { return juce::Time::getMillisecondCounter() - start; }

    const int limitMs;
    const juce::uint32 start = juce::Time::getMillisecondCounter();
};
} // namespace

int NamedLibraryLock::waitForThisThread()
{
    return juce::MessageManager::existsAndIsCurrentThread() ? messageThreadWaitMs : waitMs;
}

int NamedLibraryLock::handOverMsLeft()
{
    const auto sinceRelease = juce::Time::getMillisecondCounter() - lastRelease().load();
    return sinceRelease < (juce::uint32) handOverPauseMs ? handOverPauseMs - (int) sinceRelease : 0;
}

NamedLibraryLock::ScopedHold::ScopedHold (NamedLibraryLock& lock, juce::CriticalSection& processWide, int waitMs)
    : mutex (lock.mutex), processLock (processWide)
{
    held = enter (waitMs);
}

NamedLibraryLock::ScopedHold::~ScopedHold()
{
    if (! held)
        return;
    mutex.exit();
    lastRelease() = juce::Time::getMillisecondCounter();
    processLock.exit();
}

bool NamedLibraryLock::ScopedHold::enter (int waitMs)
{
    const Deadline deadline (waitMs);

    // The process-wide lock first, once this process's hand-over pause is over: another thread of
    // this process may have released the mutex while this one waited, and the other processes'
    // turn comes first then too. No lock is held while the pause is waited out.
    for (;;)
    {
        if (const auto pause = handOverMsLeft(); pause > 0)
            juce::Thread::sleep (deadline.pauseOf (pause));
        else if (processLock.tryEnter())
        {
            if (handOverMsLeft() == 0)
                break;
            processLock.exit();
        }
        else
            juce::Thread::sleep (deadline.pauseOf (1));

        if (deadline.passed())
            return false;
    }

    while (! mutex.enter (0))
    {
        if (deadline.passed())
        {
            processLock.exit();
            return false;
        }
        juce::Thread::sleep (deadline.pauseOf (1));
    }
    return true;
}
} // namespace qv
