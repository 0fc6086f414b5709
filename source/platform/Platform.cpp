#include "platform/Platform.h"

#include "platform/FileReading.h"

#include <cstdlib>
#include <thread>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace qv::platform
{
juce::String getEnvironmentVariable (const juce::String& name)
{
    if (const char* value = std::getenv (name.toRawUTF8()))
        return juce::String::fromUTF8 (value);
    return {};
}

juce::File getPathFromEnvironment (const juce::String& name, const juce::File& fallback)
{
    const auto value = getEnvironmentVariable (name);
    return value.isNotEmpty() ? juce::File (value) : fallback;
}

juce::File getRoamingAppDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File getMusicDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

bool isExistingFile (const juce::File& file)
{
    return isRegularFile (file);
}

bool isExistingDirectory (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && folder.isDirectory();
}

juce::Result ensureDirectory (const juce::File& folder)
{
    if (isExistingDirectory (folder))
        return juce::Result::ok();

    if (folder.getFullPathName().isNotEmpty() && folder.createDirectory().wasOk() && folder.isDirectory())
        return juce::Result::ok();

    return juce::Result::fail ("Could not create " + folder.getFullPathName());
}

void yieldThread() noexcept
{
    std::this_thread::yield();
}

#if JUCE_WINDOWS
// A byte-range lock far past the end of any file: exclusive between handles, also within one
// process, and it never covers data, so readers and writers of the file are not held up.
FileClaim::FileClaim (const juce::File& file, Opening opening)
{
    const auto fileHandle = CreateFileW (
        file.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, opening == Opening::createIfMissing ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fileHandle == INVALID_HANDLE_VALUE)
        return;

    OVERLAPPED range {};
    range.OffsetHigh = 0x7fffffff;
    if (LockFileEx (fileHandle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
        handle = (juce::pointer_sized_int) fileHandle;
    else
        CloseHandle (fileHandle);
}

FileClaim::~FileClaim()
{
    if (! isHeld())
        return;

    OVERLAPPED range {};
    range.OffsetHigh = 0x7fffffff;
    UnlockFileEx ((HANDLE) handle, 0, 1, 0, &range);
    CloseHandle ((HANDLE) handle);
}
#else
// flock locks belong to one open file description, so a second claim conflicts even within one
// process (fcntl locks would not).
FileClaim::FileClaim (const juce::File& file, Opening opening)
{
    const int flags = O_RDONLY | O_CLOEXEC | (opening == Opening::createIfMissing ? O_CREAT : 0);
    const int fd = ::open (file.getFullPathName().toRawUTF8(), flags, 0644);
    if (fd < 0)
        return;

    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        handle = fd;
    else
        ::close (fd);
}

FileClaim::~FileClaim()
{
    if (isHeld())
        ::close ((int) handle); // closing the last descriptor releases the lock
}
#endif
} // namespace qv::platform
