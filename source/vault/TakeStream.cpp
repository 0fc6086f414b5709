/*
 * Forwards each stream call to the wrapped file stream and, when a write fails, raises a shared
 * flag that outlives the stream for whoever else holds the status.
 */
#include "vault/TakeStream.h"

namespace qv
{
TakeStream::TakeStream (std::unique_ptr<juce::OutputStream> f, std::shared_ptr<Status> s)
    : file (std::move (f)), status (std::move (s))
{}

bool TakeStream::write (const void* data, size_t numBytes)
{
    if (file->write (data, numBytes))
        return true;
    status->writeFailed.store (true);
    return false;
}

juce::int64 TakeStream::getPosition()
{
    return file->getPosition();
}

bool TakeStream::setPosition (juce::int64 position)
{
    return file->setPosition (position);
}

void TakeStream::flush()
{
    file->flush();
}
} // namespace qv
