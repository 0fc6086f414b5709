#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** The machine-wide named mutex "QuorvelLibraryStore" that serialises changes of the library file
    across processes. It is polled, not queued, so a process that came straight back for it would
    win it every time and starve the others past their wait: a process that released it moments
    ago therefore lets the others in first (the hand-over pause, shared by every store of the
    process). It is entered last, after the store's own lock and the process-wide lock. */
class NamedLibraryLock
{
public:
    /** A change waits this long for the mutex, then goes ahead without it. */
    static constexpr int waitMs = 2000;

    /** How long a process keeps away from the mutex after it released it. */
    static constexpr int handOverPauseMs = 10;

    /** The part of this process's hand-over pause still to wait; 0 once it may take the mutex. */
    static int handOverMsLeft();

    /** Holds the mutex for one change, if it can be had within waitMs, and releases it on every
        way out. Waiters poll often enough to see another process's hand-over pause. */
    class ScopedHold
    {
    public:
        explicit ScopedHold (NamedLibraryLock& lock);
        ~ScopedHold();

        ScopedHold (const ScopedHold&) = delete;
        ScopedHold& operator= (const ScopedHold&) = delete;

    private:
        juce::InterProcessLock& mutex;
        const bool held;
    };

private:
    juce::InterProcessLock mutex { "QuorvelLibraryStore" };
};
} // namespace qv
