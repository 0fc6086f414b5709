#pragma once

// Shared pieces of the state and preset tests: a content folder of the test's own, state bytes,
// and a hand-written encoder of the framework's tree stream for exact-byte checks.
#include "processor/QuorvelProcessor.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv::test
{
/** Points QUORVEL_CONTENT_DIR at a fresh folder while alive, so each test sees only its own presets. */
class ScopedContentFolder
{
public:
    juce::File get() const { return folder.get(); }
    juce::File factory() const { return folder.file ("Factory Presets"); }
    juce::File user() const { return folder.file ("User Presets"); }

    /** Empties both preset folders (the processor's installer fills the factory one). */
    void clearPresets() const
    {
        for (const auto& f : { factory(), user() })
        {
            f.deleteRecursively();
            f.createDirectory();
        }
    }

private:
    TempFolder folder;
    ScopedEnvironment variable { "QUORVEL_CONTENT_DIR", folder.get().getFullPathName() };
};

inline juce::MemoryBlock stateOf (QuorvelProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline float rawValue (QuorvelProcessor& p, const char* id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}

inline void setRaw (QuorvelProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The framework's tree stream written out by hand: zero-terminated texts, compressed counts,
    and values as size, type marker and little-endian bytes. */
class StreamEncoder
{
public:
    void text (const char* s) { out.write (s, std::strlen (s) + 1); }

    void count (uint32_t n)
    {
        uint8_t bytes[4];
        char used = 0;
        for (; n > 0; n >>= 8)
            bytes[(size_t) used++] = (uint8_t) (n & 0xff);
        out.writeByte (used);
        out.write (bytes, (size_t) used);
    }

    void intValue (int v)
    {
        count (5);
        out.writeByte (1);
        littleEndian ((uint32_t) v, 4);
    }

    void boolValue (bool b)
    {
        count (1);
        out.writeByte (b ? 2 : 3);
    }

    void doubleValue (double d)
    {
        count (9);
        out.writeByte (4);
        uint64_t bits;
        std::memcpy (&bits, &d, 8);
        littleEndian (bits, 8);
    }

    void stringValue (const char* s)
    {
        count ((uint32_t) std::strlen (s) + 2);
        out.writeByte (5);
        text (s);
    }

    void raw (const void* data, size_t size) { out.write (data, size); }

    juce::MemoryBlock bytes() const { return out.getMemoryBlock(); }

private:
    void littleEndian (uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            out.writeByte ((char) ((v >> (8 * i)) & 0xff));
    }

    juce::MemoryOutputStream out;
};

/** The 27 parameter ids with their defaults, as the parameter table gives them. */
inline std::vector<std::pair<std::string, double>> parameterDefaults()
{
    return { { "attack", 1 },       { "decay", 500 },      { "sustain", 1 },    { "release", 200 },
             { "tuneCoarse", 0 },   { "tuneFine", 0 },     { "pbRange", 2 },    { "glideMode", 0 },
             { "glideTime", 200 },  { "dropOn", 0 },       { "dropSemis", 12 }, { "dropTime", 300 },
             { "voiceMode", 0 },    { "voices", 8 },       { "velSens", 1 },    { "trigMode", 0 },
             { "pitchMode", 0 },    { "drive", 0 },        { "lofiOn", 0 },     { "lofiBits", 12 },
             { "lofiRate", 26040 }, { "lofiHardBits", 0 }, { "filterHP", 20 },  { "filterLP", 20000 },
             { "outputGain", 0 },   { "lofiMix", 100 },    { "reverseOn", 0 } };
}

/** The defaults as the parameter tree holds them, in its order (by id). The framework keeps a
    default as it comes back from the normalised range, so a skewed one can be a little off the
    table's value; each is checked against the table. */
inline std::vector<std::pair<std::string, double>> parameterDefaultsInTreeOrder (QuorvelProcessor& p)
{
    auto list = parameterDefaults();
    std::sort (list.begin(), list.end());
    for (auto& [id, value] : list)
    {
        auto* parameter = p.getParameterTree().getParameter (id);
        const auto held = (double) parameter->convertFrom0to1 (parameter->getDefaultValue());
        EXPECT_NEAR (held, value, 1.0e-6 * std::max (1.0, std::abs (value))) << id;
        value = held;
    }
    return list;
}

/** Byte equality with a readable failure: the sizes and the first differing offset. */
inline ::testing::AssertionResult sameBytes (const juce::MemoryBlock& actual, const juce::MemoryBlock& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < actual.getSize() && i < expected.getSize() && actual[i] == expected[i])
        ++i;
    return ::testing::AssertionFailure() << "sizes " << actual.getSize() << " and " << expected.getSize()
                                         << ", first difference at byte " << i;
}
} // namespace qv::test
