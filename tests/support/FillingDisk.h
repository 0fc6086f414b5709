#pragma once

// A disk with room for a set number of bytes, for the Vault's take file: writes that reach past
// its end put down what fits and fail, as a file system that has filled up does.
#include "vault/VaultRecorder.h"

#include <algorithm>

namespace qv::test
{
class FillingDisk : public juce::OutputStream
{
public:
    FillingDisk (const juce::File& file, juce::int64 capacityBytes)
        : stream (VaultRecorder::openFileStream (file)), capacity (capacityBytes)
    {}

    /** What a recorder opens its take files with, on a disk of this capacity. */
    static auto opener (juce::int64 capacityBytes)
    {
        return [capacityBytes] (const juce::File& file) -> std::unique_ptr<juce::OutputStream> {
            return std::make_unique<FillingDisk> (file, capacityBytes);
        };
    }

    bool write (const void* data, size_t numBytes) override
    {
        const auto room = std::max<juce::int64> (0, capacity - stream->getPosition());
        const auto part = (size_t) std::min<juce::int64> (room, (juce::int64) numBytes);
        if (part > 0 && ! stream->write (data, part))
            return false;
        return part == numBytes;
    }

    juce::int64 getPosition() override { return stream->getPosition(); }
    bool setPosition (juce::int64 position) override { return stream->setPosition (position); }
    void flush() override { stream->flush(); }

private:
    std::unique_ptr<juce::OutputStream> stream;
    juce::int64 capacity;
};
} // namespace qv::test
