#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace qv
{
/** The stream a take is written through on the Vault IO thread: it passes everything on to the
    file's stream and notes the first write the disk did not take whole (a full disk, a folder that
    went away), so that the take ends there instead of rolling on into nothing. */
class TakeStream : public juce::OutputStream
{
public:
    /** Shared by the stream, the recorder and whoever files the take: the stream goes with the
        writer, which may close after the recorder has started the next take. */
    struct Status
    {
        std::atomic<bool> writeFailed { false };
    };

    TakeStream (std::unique_ptr<juce::OutputStream> file, std::shared_ptr<Status> status);

    bool write (const void* data, size_t numBytes) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 position) override;
    void flush() override;

private:
    std::unique_ptr<juce::OutputStream> file;
    std::shared_ptr<Status> status;
};
} // namespace qv
