/*
 * Rebuilds a ValueTree from its stream form by recursive descent over one block of bytes. Each
 * tree is a type name, a count of properties with their names and values, then a count of children
 * in the same form. The helpers share one read position and one intact flag; after damage they
 * return placeholders, so a result counts only while intact is still true. A failure in a nested
 * child therefore empties the whole result.
 */
#include "processor/StateStreamReader.h"

#include "model/StateIds.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace qv
{
namespace
{
// Type markers of juce::var's stream form.
enum ValueMarker : uint8_t
{
    // These numbers are the bytes found in the stream, so changing one makes stored states
    // unreadable.
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

/** Walks the bytes of one tree stream; the first damage found stops it for good. */
class StateStreamReader
{
public:
    // Null data gets size zero, so the first readString fails and the caller receives an invalid
    // tree.
    StateStreamReader (const void* data, size_t numBytes)
        : bytes (static_cast<const uint8_t*> (data)), size (data != nullptr ? numBytes : 0)
    {}

    juce::ValueTree readTree (int depth)
    {
        // The root is depth 0, so with a limit of 32 a tree at depth 32 is still read and one at
        // depth 33 is refused before recursion goes further.
        if (depth > maxStateTreeDepth)
            return fail();

        const auto type = readString();
        // A juce::Identifier must not be made from empty text, so an empty type or property name
        // counts as damage.
        if (! intact || type.isEmpty())
            return fail();

        juce::ValueTree tree { juce::Identifier (type) };

        const auto numProperties = readCount();
        // The count is not trusted for any allocation. Each round consumes bytes or fails, so an
        // inflated count ends at the end of the data.
        for (int i = 0; intact && i < numProperties; ++i)
        {
            const auto propertyName = readString();
            if (! intact || propertyName.isEmpty())
                return fail();

            auto value = readValue();
            if (! intact)
                return {};
            tree.setProperty (juce::Identifier (propertyName), std::move (value), nullptr);
        }

        const auto numChildren = readCount();
        for (int i = 0; intact && i < numChildren; ++i)
        {
            auto child = readTree (depth + 1);
            if (! intact)
                return {};
            tree.appendChild (child, nullptr);
        }

        return intact ? tree : juce::ValueTree();
    }

private:
    juce::ValueTree fail()
    {
        intact = false;
        return {};
    }

    // Every advance of position is checked against this first, which keeps position at or below
    // size and the unsigned subtraction from wrapping.
    size_t remaining() const noexcept { return size - position; }

    static bool isUtf8 (const uint8_t* text, size_t length)
    {
        return juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (text), (int) length);
    }

    // A zero-terminated UTF-8 text.
    juce::String readString()
    {
        if (remaining() == 0)
        {
            fail();
            return {};
        }

        const auto* start = bytes + position;
        const auto* end = static_cast<const uint8_t*> (std::memchr (start, 0, remaining()));
        if (end == nullptr || ! isUtf8 (start, (size_t) (end - start)))
        {
            fail();
            return {};
        }

        // The extra one steps over the terminating zero, so the next read starts on a fresh item.
        position += (size_t) (end - start) + 1;
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (start), (int) (end - start));
    }

    // The framework's compressed integer, used here only for counts and sizes, which are never negative.
    int readCount()
    {
        if (remaining() < 1)
        {
            fail();
            return 0;
        }

        const auto sizeByte = bytes[position++];
        if (sizeByte == 0)
            return 0;

        // The low seven bits give the number of value bytes, lowest byte first, and the top bit
        // marks a negative number. The bytes 02 2C 01 mean two bytes, 44 + 1 * 256 = 300.
        const auto numBytes = (size_t) (sizeByte & 0x7f);
        if (numBytes > 4 || (sizeByte & 0x80) != 0 || remaining() < numBytes)
        {
            fail();
            return 0;
        }

        uint32_t value = 0;
        for (size_t i = 0; i < numBytes; ++i)
            value |= (uint32_t) bytes[position + i] << (8 * i);
        position += numBytes;

        // Four bytes can hold more than an int, and such a value would turn negative in the cast.
        if (value > (uint32_t) std::numeric_limits<int>::max())
        {
            fail();
            return 0;
        }
        return (int) value;
    }

    juce::var readValue()
    {
        // The size covers the marker byte and the body. The int 7 is stored as 01 05 01 07 00 00
        // 00: size 5, marker 1, then four bytes.
        const auto numBytes = (size_t) readCount();
        if (! intact || numBytes > remaining())
        {
            fail();
            return {};
        }

        const auto* chunk = bytes + position;
        // Moving past the whole value before decoding it lets an unknown kind be skipped with the
        // next property still read from the right place.
        position += numBytes;

        // A void value has no marker byte to look at. The readers in StateValues treat the
        // resulting property as absent.
        if (numBytes == 0)
            return {};

        const auto* body = chunk + 1;
        const auto bodySize = numBytes - 1;

        switch (chunk[0])
        {
            case markerInt: return bodySize == 4 ? juce::var ((int) littleEndian (body, 4)) : fixedSizeMismatch();
            case markerInt64:
                return bodySize == 8 ? juce::var ((juce::int64) littleEndian (body, 8)) : fixedSizeMismatch();
            case markerBoolTrue: return bodySize == 0 ? juce::var (true) : fixedSizeMismatch();
            case markerBoolFalse: return bodySize == 0 ? juce::var (false) : fixedSizeMismatch();
            case markerDouble:
                return bodySize == 8 ? juce::var (doubleFromBits (littleEndian (body, 8))) : fixedSizeMismatch();
            case markerString: return readText (body, bodySize);
            case markerBinary: return juce::var (juce::MemoryBlock (body, bodySize));
            case markerArray: fail(); return {};
            default: return {}; // the framework reads unknown kinds as void too
        }
    }

    juce::var fixedSizeMismatch()
    {
        fail();
        return {};
    }

    // The framework stores the terminating zero inside the value's bytes and reads up to it.
    juce::var readText (const uint8_t* body, size_t bodySize)
    {
        const auto* end = static_cast<const uint8_t*> (std::memchr (body, 0, bodySize));
        const auto length = end != nullptr ? (size_t) (end - body) : bodySize;
        if (! isUtf8 (body, length))
        {
            fail();
            return {};
        }
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (body), (int) length);
    }

    static uint64_t littleEndian (const uint8_t* data, size_t count) noexcept
    {
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i)
            value |= (uint64_t) data[i] << (8 * i);
        return value;
    }

    // Copying the bytes reinterprets them without breaking aliasing rules; 0x3FF0000000000000
    // becomes 1.0.
    static double doubleFromBits (uint64_t bits) noexcept
    {
        double value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    const uint8_t* bytes;
    size_t size;
    size_t position = 0;
    bool intact = true;
};
} // namespace

juce::ValueTree readStateStream (const void* data, size_t numBytes)
{
    StateStreamReader reader (data, numBytes);
    return reader.readTree (0);
}
} // namespace qv
