#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** The machine-wide named mutex "QuorvelLibraryStore" that serialises changes of the library file
    across processes. It is polled, not queued, so a process that came straight back for it would
    win it every time and starve the others past their wait: a process that released it moments
    ago therefore lets the others in first (the hand-over pause, shared by every store of the
    process). It is taken after the process-wide lock, and a change takes the store's own lock only
    once it holds both, so that reads never wait while a change waits for another process. */
class NamedLibraryLock
{
public:
    /** How long a change waits for the file off the message thread before it is given up. */
    static constexpr int waitMs = 2000;

    /** The message thread draws the editor and runs the timers: it waits no longer than one save
        of the largest library takes. */
    static constexpr int messageThreadWaitMs = 500;

    /** A wait without limit: a process that dies releases the mutex, and every holder holds it for
        one change only. */
    static constexpr int noLimit = -1;

    /** How long a process keeps away from the mutex after it released it. */
    static constexpr int handOverPauseMs = 10;

    /** The wait for a change made on the calling thread. */
    static int waitForThisThread();

    /** The part of this process's hand-over pause still to wait; 0 once it may take the mutex. */
    static int handOverMsLeft();

    /** Holds the process-wide lock and the mutex for one change, if both can be had within the
        wait, and releases them on every way out. Waiters poll often enough to see another process's
        hand-over pause. */
    class ScopedHold
    {
    public:
        ScopedHold (NamedLibraryLock& lock, juce::CriticalSection& processWide, int waitMs);
        ~ScopedHold();

        bool isHeld() const noexcept { return held; }

        ScopedHold (const ScopedHold&) = delete;
        ScopedHold& operator= (const ScopedHold&) = delete;

    private:
        bool enter (int waitMs);

        juce::InterProcessLock& mutex;
        juce::CriticalSection& processLock;
        bool held = false;
    };

private:
    juce::InterProcessLock mutex { "QuorvelLibraryStore" };
};
} // namespace qv
