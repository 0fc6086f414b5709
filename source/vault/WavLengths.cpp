/*
 * Corrects a WAV header from the file's real size. findDataChunk walks the chunks and reports
 * where the audio starts and which lengths are declared; fitWavLengthsToData works out the lengths
 * that fit and writes only when something differs.
 */
#include "vault/WavLengths.h"

#include <cstring>

namespace qv
{
namespace
{
juce::uint32 littleEndian32 (const char* bytes) noexcept
{
    return juce::ByteOrder::littleEndianInt (bytes);
}

/** Where the data chunk's bytes begin, what its header says they are, and the frame size. */
struct DataChunk
{
    // Stays -1 when no data chunk is found, which tells the caller to leave the file alone.
    juce::int64 start = -1;
    juce::uint32 declaredBytes = 0;
    juce::uint32 declaredRiffBytes = 0;
    int frameBytes = 0;
};

DataChunk findDataChunk (const juce::File& file, juce::int64 fileSize)
{
    DataChunk found;
    juce::FileInputStream in (file);
    char riff[12];
    if (in.failedToOpen() || in.read (riff, 12) != 12 || std::memcmp (riff, "RIFF", 4) != 0
        || std::memcmp (riff + 8, "WAVE", 4) != 0)
        return found;
    found.declaredRiffBytes = littleEndian32 (riff + 4);

    for (juce::int64 position = 12; position + 8 <= fileSize;)
    {
        char header[8];
        if (! in.setPosition (position) || in.read (header, 8) != 8)
            return {};
        const auto chunkBytes = littleEndian32 (header + 4);

        if (std::memcmp (header, "data", 4) == 0)
        {
            // The walk ends here, so a format chunk placed after the data is not seen and
            // frameBytes stays 0.
            found.start = position + 8;
            found.declaredBytes = chunkBytes;
            return found;
        }
        if (std::memcmp (header, "fmt ", 4) == 0)
        {
            char format[16];
            if (chunkBytes < 16 || in.read (format, 16) != 16)
                return {};
            found.frameBytes = (int) juce::ByteOrder::littleEndianShort (format + 12); // the block align
        }
        // Chunks of odd size carry a pad byte: 5 bytes at position 12 put the next header at 26.
        position += 8 + (juce::int64) chunkBytes + (chunkBytes & 1);
    }
    return {};
}
} // namespace

void fitWavLengthsToData (const juce::File& take)
{
    const auto fileSize = take.getSize();
    const auto data = findDataChunk (take, fileSize);
    if (data.start < 0 || data.frameBytes <= 0)
        return;

    // With 6-byte frames, 1000 bytes after the start hold 166 whole frames, so 996 are kept.
    const auto dataBytes = (fileSize - data.start) / data.frameBytes * data.frameBytes;
    const auto padded = dataBytes + (dataBytes & 1);
    // The RIFF size leaves out its own 8-byte header: a start of 44 with 996 bytes gives 1032.
    const auto riffBytes = data.start - 8 + padded;
    if (riffBytes > (juce::int64) 0xffffffffu)
        return;
    if (data.declaredBytes == (juce::uint32) dataBytes && data.declaredRiffBytes == (juce::uint32) riffBytes
        && fileSize == data.start + padded)
        return;

    // The stream opens an existing file without emptying it, so the audio stays and only the two
    // length fields are overwritten.
    juce::FileOutputStream out (take);
    if (out.failedToOpen())
        return;
    out.setPosition (4);
    out.writeInt ((int) (juce::uint32) riffBytes);
    out.setPosition (data.start - 4);
    out.writeInt ((int) (juce::uint32) dataBytes);
    if (fileSize > data.start + padded)
    {
        out.setPosition (data.start + padded);
        out.truncate();
    }
    else if (fileSize < data.start + padded)
    {
        // At most the pad byte can be lacking, since dataBytes never exceeds what the file holds.
        out.setPosition (fileSize);
        out.writeByte (0);
    }
    out.flush();
}
} // namespace qv
