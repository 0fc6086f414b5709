#include "vault/TakeFinaliser.h"

#include "platform/Platform.h"
#include "vault/WavLengths.h"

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

std::vector<FiledTake> TakeFinaliser::takeFiled()
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto taken = std::move (filed);
    filed.clear();
    return taken;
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

    const auto result = fileTake (job);
    job = {}; // releases the claim only once the recording is in its place or gone

    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (result.path.isNotEmpty() || result.cutShort)
            filed.push_back (result);
        filing = false;
    }
    done.notify_all();
    return 0;
}

// What became of the take: the file made, or none when it was dropped.
FiledTake TakeFinaliser::fileTake (TakeToFile& job)
{
    auto& take = job.take;
    take.writer.reset(); // writes out what its buffer still holds and completes the file

    // A take the disk cut short ends where the disk stopped taking it, and still fades out there.
    const bool cutShort = take.status != nullptr && take.status->writeFailed.load();
    const auto fadeOutFrames = cutShort ? juce::jmax (take.fadeOutFrames, take.rampLength) : take.fadeOutFrames;

    const auto& recording = take.file;
    fitWavLengthsToData (recording);
    if (! platform::isExistingFile (recording) || take.frames < 1 || platform::ensureDirectory (job.vaultFolder).failed())
    {
        recording.deleteFile();
        return { {}, cutShort };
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

    if (convert (destination, recording, job.settings, fadeOutFrames).isEmpty())
    {
        recording.deleteFile();
        return { destination.getFullPathName(), cutShort };
    }

    // The recording is the only copy of the take: keep it where the user sees it, under a name that
    // says it is not in the Vault's format.
    destination.deleteFile();
    return { keepUnconvertedTake (recording, job.vaultFolder, job.baseName, number).getFullPathName(), cutShort };
}
} // namespace qv
