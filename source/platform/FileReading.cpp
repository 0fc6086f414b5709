/*
 * Opens regular files and reads them whole up to a size limit. Text reading decodes the bytes that
 * readRegularFile gathers, which in turn come from the stream openRegularFile returns. Outside
 * Windows that stream owns a descriptor that was checked after opening; on Windows the path is
 * checked just before JUCE opens it. The separate isRegularFile call in readRegularFile serves to
 * give a more exact error message, as the open repeats the check.
 */
#include "platform/FileReading.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qv::platform
{
namespace
{
#if ! JUCE_WINDOWS
/** Reads a file through a descriptor that was found to be a regular file after it was opened. */
class RegularFileStream final : public juce::InputStream
{
public:
    // Takes over the descriptor: the destructor closes it, so the caller must not.
    RegularFileStream (int openDescriptor, juce::int64 size) : descriptor (openDescriptor), length (size) {}
    ~RegularFileStream() override { ::close (descriptor); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // A position past the end is accepted; a read from there gets 0 bytes.
        position = juce::jmax ((juce::int64) 0, newPosition);
        return true;
    }

    // A read error ends the data like the end of the file does.
    int read (void* destination, int maxBytes) override
    {
        int done = 0;
        while (done < maxBytes)
        {
            // pread leaves the descriptor's own offset alone, so position is the one record of
            // where the stream stands.
            const auto got = ::pread (descriptor, static_cast<char*> (destination) + done, (size_t) (maxBytes - done),
                                      (off_t) position);
            // A signal interrupted the call before it read anything, so it is tried again rather
            // than taken for the end.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += (int) got;
            position += got;
        }
        return done;
    }

private:
    const int descriptor;
    // The size when the file was opened. read does not stop at it, so a file that has grown since,
    // or that reports 0, still gives its data.
    const juce::int64 length;
    juce::int64 position = 0;
};
#endif
} // namespace

#if JUCE_WINDOWS
bool isRegularFile (const juce::File& file)
{
    // An empty juce::File names nothing and is refused before the disk is asked.
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    if (! isRegularFile (file))
        return {};
    auto stream = std::make_unique<juce::FileInputStream> (file);
    return stream->openedOk() ? std::move (stream) : nullptr;
}
#else
bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISREG (info.st_mode);
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return {};

    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return {};

    struct stat info;
    // fstat examines the file that is actually open, so swapping the path after the open cannot
    // change the answer.
    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        return {};
    }
    return std::make_unique<RegularFileStream> (descriptor, (juce::int64) info.st_size);
}
#endif

juce::Result readRegularFile (const juce::File& file, juce::int64 maxBytes, std::string& bytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! file.exists())
        return juce::Result::fail ("File not found: " + path);
    if (! isRegularFile (file))
        return juce::Result::fail ("Not a regular file: " + path);

    const auto tooLarge = juce::Result::fail ("File too large (over " + juce::File::descriptionOfSizeInBytes (maxBytes)
                                              + "): " + path);
    auto stream = openRegularFile (file);
    if (stream == nullptr)
        return juce::Result::fail ("Could not read " + path);
    if (stream->getTotalLength() > maxBytes)
        return tooLarge;

    // The size the file reports is not the only bound: files of /proc report none and still hold data.
    // One byte past what the file reports shows whether it holds more.
    const auto limit = (size_t) maxBytes + 1;
    // With maxBytes 1000, a 100-byte file gets a 101-byte buffer: the first read fills 100, the
    // next returns 0 and the loop ends without growing. A file reporting 5000 would be capped at
    // 1001, though the check above has already refused it.
    bytes.resize (juce::jmin (limit, (size_t) juce::jmax ((juce::int64) 0, stream->getTotalLength()) + 1));
    size_t filled = 0;
    for (;;)
    {
        if (filled == bytes.size())
        {
            if (filled >= limit)
                return tooLarge;
            // A file that reports 0 starts with 1 byte and jumps to 65536, then doubles, but never
            // beyond maxBytes + 1.
            bytes.resize (juce::jmin (limit, juce::jmax (filled * 2, (size_t) 65536)));
        }
        // One request is at most 1 GiB, which keeps the size within int.
        const auto got = stream->read (bytes.data() + filled, (int) juce::jmin (bytes.size() - filled, (size_t) 1 << 30));
        if (got <= 0)
            break;
        filled += (size_t) got;
    }
    if (filled > (size_t) maxBytes)
        return tooLarge;
    bytes.resize (filled);
    return juce::Result::ok();
}

juce::Result readRegularTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    std::string bytes;
    const auto read = readRegularFile (file, maxBytes, bytes);
    // On failure the caller's text stays as it was.
    if (read.wasOk())
        text = juce::String::createStringFromData (bytes.data(), (int) bytes.size());
    return read;
}
} // namespace qv::platform
