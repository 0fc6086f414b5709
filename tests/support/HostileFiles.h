#pragma once

// Files no sample, preset or library should be: FIFOs, links to devices, files far larger than
// they claim to be. Reading a FIFO blocks in its open, so every call that might meet one runs on
// a thread of its own and fails the test when it does not return in time, instead of hanging it.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qv::test
{
/** Makes a FIFO at the path, and its folder if needed; false when the system refuses. */
inline bool makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
}

/** Makes a symbolic link at the path to the target, and its folder if needed; false when the
    system refuses. */
inline bool makeLink (const juce::File& link, const juce::String& target)
{
    link.getParentDirectory().createDirectory();
    link.deleteFile();
    return ::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

/** A regular file of the given size that holds no data on disk (a sparse file). */
inline bool makeSparseFile (const juce::File& file, juce::int64 size)
{
    file.deleteFile();
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
    if (descriptor < 0)
        return false;
    const bool sized = ::ftruncate (descriptor, (off_t) size) == 0;
    ::close (descriptor);
    return sized;
}

/** Lets a reader blocked in the open of a FIFO go on: it opens the other end and closes it, so
    the reader sees the end of the data. Does nothing when no reader waits. */
inline void releaseFifoReader (const juce::File& fifo)
{
    const int descriptor = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (descriptor >= 0)
        ::close (descriptor);
}

/** Runs the call on a thread of its own; true when it returns within the time. Otherwise the test
    fails, and the FIFOs' readers are released until the call has returned, so that the thread
    ends before anything it uses goes away. */
template <typename Call>
bool returnsInTime (Call&& call, const std::vector<juce::File>& fifos,
                    std::chrono::milliseconds time = std::chrono::seconds (20))
{
    std::promise<void> finished;
    auto done = finished.get_future();
    std::thread worker ([&] {
        call();
        finished.set_value();
    });

    const bool inTime = done.wait_for (time) == std::future_status::ready;
    if (! inTime)
    {
        ADD_FAILURE() << "the call did not return within " << time.count() << " ms: it waits on a FIFO";
        while (done.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready)
            for (const auto& fifo : fifos)
                releaseFifoReader (fifo);
    }
    worker.join();
    return inTime;
}
} // namespace qv::test
