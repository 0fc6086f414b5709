#include "processor/TakeFinaliser.h"

#include "platform/Platform.h"

namespace qv
{
namespace
{
constexpr int idlePollMs = 500;
} // namespace

TakeFinaliser::TakeFinaliser (juce::TimeSliceThread& ioThread) : thread (ioThread)
{
    thread.addTimeSliceClient (this);
}

TakeFinaliser::~TakeFinaliser()
{
    thread.removeTimeSliceClient (this);
}

void TakeFinaliser::add (TakeToFile take)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        queue.push_back (std::move (take));
    }
    thread.moveToFrontOfQueue (this);
}

juce::StringArray TakeFinaliser::takeFiledPaths()
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto paths = filedPaths;
    filedPaths.clear();
    return paths;
}

void TakeFinaliser::waitUntilDone()
{
    std::unique_lock<std::mutex> lock (mutex);
    done.wait (lock, [this] { return queue.empty() && ! filing; });
}

int TakeFinaliser::useTimeSlice()
{
    TakeToFile job;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (queue.empty())
            return idlePollMs;
        job = std::move (queue.front());
        queue.pop_front();
        filing = true;
    }

    const auto path = fileTake (job);
    job = {}; // releases the claim only once the recording is in its place or gone

    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (path.isNotEmpty())
            filedPaths.add (path);
        filing = false;
    }
    done.notify_all();
    return 0;
}

// The path of the file made, or "" when the take was dropped.
juce::String TakeFinaliser::fileTake (TakeToFile& job)
{
    auto& take = job.take;
    take.writer.reset(); // writes out what its buffer still holds and completes the file

    const auto& recording = take.file;
    if (! platform::isExistingFile (recording) || take.frames < 1 || platform::ensureDirectory (job.vaultFolder).failed())
    {
        recording.deleteFile();
        return {};
    }

    int number = 0;
    juce::File destination;
    {
        // The empty file holds the name until the conversion writes it.
        const juce::ScopedLock naming (getTakeNamingLock());
        std::vector<TakeInfo> list;
        listTakes (job.vaultFolder, list);
        number = nextTakeNumber (list);
        destination = job.vaultFolder.getChildFile (makeTakeFileName (job.baseName, number)).getNonexistentSibling (true);
        destination.create();
    }

    if (convert (destination, recording, job.settings, take.fadeOutFrames).isEmpty())
    {
        recording.deleteFile();
        return destination.getFullPathName();
    }

    // The recording is the only copy of the take: keep it where the user sees it, under a name that
    // says it is not in the Vault's format.
    destination.deleteFile();
    return keepUnconvertedTake (recording, job.vaultFolder, job.baseName, number).getFullPathName();
}
} // namespace qv
