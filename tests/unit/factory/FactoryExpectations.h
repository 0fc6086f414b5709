/*
 * Supplies the expected side of the factory tests. The rows of the two tables drive the loops in
 * the tests: a preset row names its sample file, and a sample row's position selects the formula
 * in reference::generator. reference::frame adds clamping and edge fades to that formula, giving a
 * value to hold against the 24-bit integers that readRawWav decodes. checkPresetFile joins the
 * preset row, the default table and a live parameter tree to judge one XML file. Two
 * function-local statics, the default tree and the folder of rendered samples, are built on first
 * use and shared by later tests, so tests must leave them unchanged.
 */
#pragma once

// What the factory content must be, written out independently of the code that generates it:
// the sample table, the preset table, the parameter defaults, a second computation of the
// sample formulas, and readers that check the files on disk byte by byte.
#include <gtest/gtest.h>
#include "TestFiles.h"
#include "library/FactorySamples.h"
#include "processor/QuorvelProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::test::factory
{
/** The parameter tree as a fresh processor holds it: every parameter at its default. */
inline juce::ValueTree defaultParameters()
{
    // The lambda builds a processor once, takes a detached copy of its state and lets the
    // processor go, so later calls cost no further construction.
    static const juce::ValueTree tree = [] {
        qv::QuorvelProcessor processor;
        return processor.getParameterTree().copyState();
    }();
    // A ValueTree is a handle to shared data. Returning the static itself would let a test that
    // removes a child, as one preset test does, change the defaults for the tests after it.
    return tree.createCopy();
}

/** The eight samples as one undisturbed run writes them, rendered once for every test to compare with. */
inline const juce::File& renderedSamples()
{
    // Both statics are initialised once, in this order: the folder has to exist before the samples
    // are rendered into it. It stays until the program ends, so the returned reference remains
    // valid across tests.
    static const qv::test::TempFolder folder;
    static const bool written = qv::synthesizeSamples (folder.get());
    // This runs on each call, not just the first, so a failed rendering shows up in each test that
    // depends on the folder.
    EXPECT_TRUE (written);
    return folder.get();
}

// One sample file and its exact length in frames at 44100 Hz.
struct ExpectedSample
{
    const char* fileName;
    int frames;
};

// The row order is part of the contract: the index is passed to reference::generator as the sample
// number, so moving a row means moving its case as well. Lengths are whole frame counts, for
// example 79380 / 44100 = 1.8 s and 9702 / 44100 = 0.22 s. They are all even, so the data chunk of
// 3 bytes per frame needs no pad byte.
inline const std::array<ExpectedSample, 8> expectedSamples { {
    { "QV 808 C1.wav", 79380 },
    { "QV Kick SP.wav", 22050 },
    { "QV Snare Linn.wav", 17640 },
    { "QV Hat Closed.wav", 9702 },
    { "QV ChipPluck C3.wav", 26460 },
    { "QV ArcadeOrgan C3.wav", 88200 },
    { "QV Bell C4.wav", 97020 },
    { "QV Vox C3.wav", 79380 },
} };

// One preset: the sample it points at, how that sample is mapped, and the parameters that differ
// from their defaults.
struct ExpectedPreset
{
    const char* name;
    const char* sampleFile;
    int rootNote;
    bool loopOn;
    // Parameter id and real value, not normalised. Ids left out here must hold their entry in
    // parameterDefaults.
    std::vector<std::pair<const char*, double>> overrides;
};

// Tests pick rows by index, 4 for Chip Pluck and 5 for Arcade Organ, so new rows belong at the
// end. Two presets share the 808 sample and none uses the closed hat, so presets and samples do
// not pair up one to one. The override values are whole numbers that a float holds exactly, which
// is what lets checkPresetFile compare them without a tolerance.
inline const std::vector<ExpectedPreset> expectedPresets {
    { "808 Bass", "QV 808 C1.wav", 36, true, { { "glideMode", 1 }, { "glideTime", 80 }, { "drive", 12 }, { "release", 350 } } },
    { "Dead Drop 808",
      "QV 808 C1.wav",
      36,
      false,
      { { "dropOn", 1 }, { "dropSemis", 12 }, { "dropTime", 320 }, { "trigMode", 1 }, { "drive", 18 } } },
    { "SP1200 Kick Bass",
      "QV Kick SP.wav",
      60,
      true,
      { { "lofiOn", 1 }, { "lofiBits", 12 }, { "lofiRate", 26040 }, { "lofiHardBits", 1 }, { "drive", 20 }, { "release", 250 } } },
    { "Linn Snare Lead", "QV Snare Linn.wav", 60, false, { { "pitchMode", 1 }, { "drive", 22 }, { "release", 120 } } },
    { "Chip Pluck",
      "QV ChipPluck C3.wav",
      60,
      false,
      { { "lofiOn", 1 }, { "lofiBits", 8 }, { "lofiRate", 22050 }, { "release", 90 } } },
    { "Arcade Organ", "QV ArcadeOrgan C3.wav", 60, true, { { "attack", 6 }, { "release", 280 }, { "drive", 8 } } },
    { "Fairlight Vox",
      "QV Vox C3.wav",
      60,
      true,
      { { "pitchMode", 1 }, { "lofiOn", 1 }, { "lofiBits", 10 }, { "lofiRate", 30000 }, { "attack", 12 }, { "release", 400 } } },
    { "First Crush Bell",
      "QV Bell C4.wav",
      72,
      false,
      { { "lofiOn", 1 }, { "lofiBits", 10 }, { "release", 600 }, { "filterLP", 9000 } } },
};

/** The 27 parameters in layout order with their defaults (real values). */
inline const std::vector<std::pair<const char*, double>> parameterDefaults {
    { "attack", 1 },       { "decay", 500 },      { "sustain", 1 },   { "release", 200 },    { "tuneCoarse", 0 },
    { "tuneFine", 0 },     { "pbRange", 2 },      { "glideMode", 0 }, { "glideTime", 200 },  { "dropOn", 0 },
    { "dropSemis", 12 },   { "dropTime", 300 },   { "voiceMode", 0 }, { "voices", 8 },       { "velSens", 1 },
    { "trigMode", 0 },     { "pitchMode", 0 },    { "drive", 0 },     { "lofiOn", 0 },       { "lofiBits", 12 },
    { "lofiRate", 26040 }, { "lofiHardBits", 0 }, { "filterHP", 20 }, { "filterLP", 20000 }, { "outputGain", 0 },
    { "lofiMix", 100 },    { "reverseOn", 0 },
};

/** The value a preset must hold for a parameter: its override, else its default. */
inline double expectedValue (const ExpectedPreset& preset, const juce::String& id)
{
    // Overrides are searched first so that they win over the default of the same id.
    for (const auto& [overrideId, value] : preset.overrides)
        if (id == overrideId)
            return value;
    for (const auto& [defaultId, value] : parameterDefaults)
        if (id == defaultId)
            return value;
    // An id in neither table gives NaN. EXPECT_NEAR fails on NaN, so an unknown parameter cannot
    // pass unnoticed.
    return std::nan ("");
}

inline const char* const markerName = "factory_version_1.txt";
inline const char* const markerText = "Quorvel factory content v1\r\n";

//==============================================================================
// A second computation of the sample formulas. Phases come from closed-form sums instead of a
// running accumulator, the noise from 64-bit arithmetic reduced modulo 2^32.
namespace reference
{
constexpr double pi2 = 2.0 * 3.14159265358979323846;
constexpr double rate = 44100.0;

/** r^0 + r^1 + ... + r^n */
inline double geometricSum (double r, int n)
{
    // Closed form of the series, valid for r other than 1. With r = 0.5 and n = 2 it gives (1 -
    // 0.125) / 0.5 = 1.75, which is 1 + 0.5 + 0.25. The callers pass exp of a small negative
    // number, so r stays just below 1.
    return (1.0 - std::pow (r, n + 1)) / (1.0 - r);
}

/** sin(0) + sin(theta) + ... + sin(n theta) */
inline double sineSum (double theta, int n)
{
    // Closed form that needs theta not to be a multiple of 2 pi, or the divisor is zero. With
    // theta = pi / 2 and n = 2 it gives 1, the sum 0 + 1 + 0. For n = 0 the second factor makes it
    // 0.
    return std::sin ((n + 1) * theta / 2.0) * std::sin (n * theta / 2.0) / std::sin (theta / 2.0);
}

// Linear congruential generator whose start value is 0x1234ABCD in decimal. Each instance starts
// the sequence afresh.
struct Noise
{
    uint64_t state = 305441741;
    float next()
    {
        // The state stays below 2^32 and the multiplier is below 2^21, so the product fits in 64
        // bits and the remainder is exact.
        state = (state * 1664525ull + 1013904223ull) % 4294967296ull;
        // Reads the 32-bit state as a two's complement number by arithmetic instead of a cast:
        // states from 2^31 upwards have 2^32 subtracted, so 4294967295 becomes -1.
        const int64_t asSigned = state >= 2147483648ull ? (int64_t) state - 4294967296ll : (int64_t) state;
        // Dividing by 2^31 maps the signed range to -1 to 1. The integer is rounded to float
        // first, so the top end can reach exactly 1.
        return (float) asSigned * (float) std::ldexp (1.0, -31);
    }
};

/** Noise value and one-pole low-pass state after `steps` frames. */
inline std::pair<float, float> noiseAndLowPass (int steps, float coefficient)
{
    // The sequence is replayed from the seed on each call, because noise has no closed form here.
    // The cost therefore grows with the frame number, which is why the tests compare selected
    // frames of the files.
    Noise noise;
    float n = 0.0f, lp = 0.0f;
    for (int k = 0; k < steps; ++k)
    {
        n = noise.next();
        // The state moves towards the input by a fraction of the distance. From 0 with a
        // coefficient of 0.25, the first step leaves a quarter of the first noise value. Callers
        // subtract this from the noise to keep the high part.
        lp += (n - lp) * coefficient;
    }
    return { n, lp };
}

/** The generator's output at frame i, before clamping and edge fades. */
inline float generator (int sample, int i)
{
    const double t = i / rate;
    const int steps = i + 1; // the phases have advanced once per frame up to and including this one

    switch (sample)
    {
        case 0:
        {
            // The pitch starts at 3.5 times 65.41 Hz, about 229 Hz, and falls to 65.41 Hz. Summing
            // the per-frame increments splits into a constant part, counted by steps, and a
            // decaying part, a geometric series whose exponents run from 0 to i.
            const double p = 65.41 * pi2 / rate * (steps + 2.5 * geometricSum (std::exp (-28.0 / rate), i));
            return (float) std::tanh (std::exp (-2.2 * t) * std::sin (p) * 1.6) * 0.9f;
        }
        case 1:
        {
            // Same split as above, with a sweep from 48 + 130 = 178 Hz down to 48 Hz.
            const double p = pi2 / rate * (48.0 * steps + 130.0 * geometricSum (std::exp (-55.0 / rate), i));
            // A coefficient of 0 leaves the low-pass state at 0; just the raw noise is wanted for
            // the click.
            const float n = noiseAndLowPass (steps, 0.0f).first;
            return (float) std::tanh ((std::exp (-400.0 * t) * n * 0.5 + std::exp (-9.0 * t) * std::sin (p)) * 1.5) * 0.9f;
        }
        case 2:
        {
            const double p = steps * pi2 * 192.0 / rate;
            const auto [n, lp] = noiseAndLowPass (steps, 0.25f);
            // Noise minus its low-pass state is the high-passed noise. The hat below does the same
            // with a coefficient of 0.4.
            const float h = n - lp;
            return (float) (std::exp (-16.0 * t) * h * 0.8 + std::exp (-30.0 * t) * std::sin (p) * 0.5) * 0.9f;
        }
        case 3:
        {
            double squares = 0.0;
            // Six square waves at a sixth each, so the sum stays within -1 to 1. A sine of exactly
            // 0 counts as the low half.
            for (double f : { 5137.0, 6203.0, 7411.0, 8677.0, 9931.0, 11251.0 })
                squares += (std::sin (steps * pi2 * f / rate) > 0.0 ? 1.0 : -1.0) / 6.0;
            const auto [n, lp] = noiseAndLowPass (steps, 0.4f);
            const float h = n - lp;
            return (float) (std::exp (-34.0 * t) * (h * 0.6 + squares * 0.5)) * 0.8f;
        }
        case 4:
        {
            const double cycles = steps * 261.63 / rate;
            // Fraction of the current cycle, from 0 up to but not including 1. The pulse is high
            // while this lies below the duty, which widens from 0.3 at the start towards 0.5.
            const double position = cycles - std::floor (cycles);
            const double duty = 0.5 - 0.2 * std::exp (-10.0 * t);
            return (float) (std::exp (-7.0 * t) * (duty > position ? 1.0 : -1.0)) * 0.55f;
        }
        case 5:
        {
            // The vibrato scales the frequency by 1 + 0.004 sin, so its accumulated phase is steps
            // plus 0.004 times the sum of the sines for frames 0 to i.
            const double base = pi2 * 261.63 / rate * (steps + 0.004 * sineSum (pi2 * 5.2 / rate, i));
            // The harmonics are 1, 2, 3, 4, 6 and 8, but the divisors count 1 to 6, so the last
            // two are not divided by their own harmonic number.
            const double sum = std::sin (base) + std::sin (2 * base) / 2 + std::sin (3 * base) / 3
                               + std::sin (4 * base) / 4 + std::sin (6 * base) / 5 + std::sin (8 * base) / 6;
            // Linear attack: 40 t reaches 1 at 25 ms, and min holds it there.
            return (float) (std::min (40.0 * t, 1.0) * sum) * 0.35f;
        }
        case 6:
        {
            // Modulator phase at 3.5 times the carrier frequency. Its depth of 2.8 decays faster
            // than the amplitude, so the tone gets purer as it fades.
            const double m = steps * pi2 * 3.5 * 523.25 / rate;
            const double c = steps * pi2 * 523.25 / rate;
            return (float) (std::sin (2.8 * std::exp (-3.5 * t) * std::sin (m) + c) * std::exp (-2.8 * t)) * 0.7f;
        }
        case 7:
        {
            const double vibratoSum = steps + 0.006 * sineSum (pi2 * 5.0 / rate, i);
            double sum = 0.0;
            // Forty harmonics reach 40 * 261.63 = 10465 Hz, below the Nyquist limit of 22050 Hz.
            for (int k = 1; k <= 40; ++k)
            {
                const double f = 261.63 * k;
                const auto g = [f] (double centre, double width) {
                    return std::exp (-std::pow ((f - centre) / width, 2.0));
                };
                // Weight of a harmonic by its distance from three bell-shaped peaks. The constant
                // 0.02 keeps harmonics far from the peaks faintly present.
                const double w = g (800, 220) + 0.6 * g (1150, 260) + 0.25 * g (2900, 400) + 0.02;
                sum += w * std::sin (pi2 * f / rate * vibratoSum) / k;
            }
            return (float) (std::min (25.0 * t, 1.0) * sum) * 0.5f;
        }
        default: return std::nanf ("");
    }
}

/** The value the file must hold at frame i of a sample of n frames. */
inline float frame (int sample, int i, int n)
{
    // Clamping comes before the fades. The other way round, a peak above 1 would keep part of its
    // excess inside a fade.
    float y = std::max (-1.0f, std::min (1.0f, generator (sample, i)));
    // Fade over 132 frames, about 3 ms: frame 0 is multiplied by 0, frame 66 by 0.5, and frame 132
    // is the first at full level.
    if (i < 132)
        y *= (float) i / 132.0f;
    // Mirror image at the end, counted from the last frame, which becomes 0. Samples shorter than
    // 264 frames would get both gains in the overlap.
    if (n - 1 - i < 132)
        y *= (float) (n - 1 - i) / 132.0f;
    return y;
}
} // namespace reference

//==============================================================================
/** A PCM WAV read straight from its bytes. */
struct RawWav
{
    // Ids in file order, unknown ones included, so a test can prove that no extra chunk was
    // written.
    std::vector<std::string> chunkIds;
    int formatTag = 0, channels = 0, sampleRate = 0, byteRate = 0, blockAlign = 0, bitsPerSample = 0;
    uint32_t riffSize = 0;
    std::vector<int32_t> frames; // 24-bit values, sign-extended
    int64_t fileSize = 0;
};

// Assembles 1 to 4 bytes, starting with the last, the most significant: 44 AC 00 00 in hex gives
// 0xAC44 = 44100.
inline uint32_t readLittleEndian (const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int b = bytes - 1; b >= 0; --b)
        v = (v << 8) | p[b];
    return v;
}

/** Parses the RIFF chunks; nullopt when the bytes are not a complete RIFF/WAVE file. */
inline std::optional<RawWav> readRawWav (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block) || block.getSize() < 12)
        return std::nullopt;

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const auto size = (int64_t) block.getSize();
    if (std::string ((const char*) bytes, 4) != "RIFF" || std::string ((const char*) bytes + 8, 4) != "WAVE")
        return std::nullopt;

    RawWav wav;
    wav.fileSize = size;
    wav.riffSize = readLittleEndian (bytes + 4, 4);

    // The first chunk follows the 12-byte RIFF header. Fewer than 8 bytes left over cannot hold a
    // chunk header and end the loop without an error.
    for (int64_t pos = 12; pos + 8 <= size;)
    {
        const std::string id ((const char*) bytes + pos, 4);
        const auto length = (int64_t) readLittleEndian (bytes + pos + 4, 4);
        const auto* body = bytes + pos + 8;
        // A chunk that claims more bytes than the file has means a truncated file, so the result
        // is discarded as a whole.
        if (pos + 8 + length > size)
            return std::nullopt;
        wav.chunkIds.push_back (id);

        if (id == "fmt ")
        {
            wav.formatTag = (int) readLittleEndian (body, 2);
            wav.channels = (int) readLittleEndian (body + 2, 2);
            wav.sampleRate = (int) readLittleEndian (body + 4, 4);
            wav.byteRate = (int) readLittleEndian (body + 8, 4);
            wav.blockAlign = (int) readLittleEndian (body + 12, 2);
            wav.bitsPerSample = (int) readLittleEndian (body + 14, 2);
        }
        else if (id == "data")
        {
            for (int64_t k = 0; k + 3 <= length; k += 3)
            {
                auto v = (int32_t) readLittleEndian (body + k, 3);
                // Bit 23 is the sign of a 24-bit value. Subtracting 2^24 extends it: 0xFFFFFF
                // becomes -1.
                if ((v & 0x800000) != 0)
                    v -= 0x1000000;
                wav.frames.push_back (v);
            }
        }
        // RIFF pads chunks of odd length with one byte that the length field does not count.
        pos += 8 + length + (length & 1);
    }
    return wav;
}

//==============================================================================
/** The override a preset makes for a parameter, if any. */
inline std::optional<double> overrideFor (const ExpectedPreset& preset, const juce::String& id)
{
    // Unlike expectedValue this does not fall back to the default, so the caller can tell an
    // overridden parameter from an untouched one.
    for (const auto& [overrideId, value] : preset.overrides)
        if (id == overrideId)
            return value;
    return std::nullopt;
}

/** Checks one preset file against its row: `defaults` is the parameter tree it was written from
    (every parameter in its order, overridden values replaced), `samplesFolder` where its sample is. */
inline void checkPresetFile (const juce::File& file, const ExpectedPreset& expected, const juce::File& samplesFolder,
                             const juce::ValueTree& defaults)
{
    SCOPED_TRACE (file.getFullPathName().toStdString());
    const auto xml = juce::parseXML (file);
    // ASSERT macros return from this function alone; the calling test goes on to its next preset.
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "Quorvel");
    ASSERT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getAttributeValue (0), "factory");
    EXPECT_EQ (xml->getAttributeName (1), "presetName");
    EXPECT_EQ (xml->getAttributeValue (1), expected.name);

    ASSERT_EQ (xml->getNumChildElements(), 2);
    const auto* params = xml->getChildElement (0);
    const auto* current = xml->getChildElement (1);
    ASSERT_EQ (params->getTagName(), "PARAMS");
    ASSERT_EQ (current->getTagName(), "CurrentSample");

    ASSERT_EQ (params->getNumChildElements(), defaults.getNumChildren());
    // Together with the check before it, this ties the file, the live tree and the hand-written
    // table to the same number of parameters.
    ASSERT_EQ (params->getNumChildElements(), (int) parameterDefaults.size());
    for (int k = 0; k < defaults.getNumChildren(); ++k)
    {
        const auto id = defaults.getChild (k)["id"].toString();
        const auto* param = params->getChildElement (k);
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_EQ (param->getStringAttribute ("id"), id);
        if (const auto value = overrideFor (expected, id))
        {
            // The fallback -12345 appears when the attribute is missing and matches no value in
            // the tables.
            EXPECT_EQ (param->getDoubleAttribute ("value", -12345.0), *value) << id;
        }
        else
        {
            // Untouched parameters are compared as text, so even the formatting of the number must
            // come through unchanged.
            EXPECT_EQ (param->getStringAttribute ("value"), defaults.getChild (k)["value"].toString()) << id;
        }
        // Checks against the table, independent of the live tree. The tolerance is relative above
        // 1: 0.2 for 20000, but 0.00001 for a value of 0.
        EXPECT_NEAR (param->getDoubleAttribute ("value", -12345.0), expectedValue (expected, id),
                     1.0e-5 * std::max (1.0, std::abs (expectedValue (expected, id))))
            << id;
    }

    const auto sample = samplesFolder.getChildFile (expected.sampleFile);
    const std::vector<std::pair<juce::String, juce::String>> sampleAttributes {
        { "path", sample.getFullPathName() },
        { "name", sample.getFileNameWithoutExtension() },
        { "rootNote", juce::String (expected.rootNote) },
        { "loopOn", expected.loopOn ? "1" : "0" },
        { "loopStart", "0" },
        { "loopEnd", "0" },
    };
    ASSERT_EQ (current->getNumAttributes(), (int) sampleAttributes.size());
    for (int k = 0; k < (int) sampleAttributes.size(); ++k)
    {
        // Going by index checks the attribute order as well as the contents.
        EXPECT_EQ (current->getAttributeName (k), sampleAttributes[(size_t) k].first);
        EXPECT_EQ (current->getAttributeValue (k), sampleAttributes[(size_t) k].second);
    }
}

/** Names of the entries directly inside a folder (files and folders, hidden ones included), sorted. */
inline juce::StringArray entryNames (const juce::File& folder)
{
    juce::StringArray names;
    // The flags do not ask to skip hidden files, so a leftover hidden temporary file would make
    // the comparison fail.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (entry.getFileName());
    names.sort (false);
    return names;
}

inline juce::StringArray expectedSampleNames()
{
    juce::StringArray names;
    for (const auto& sample : expectedSamples)
        names.add (sample.fileName);
    // Sorted case-sensitively like entryNames, so that the two lists can be compared element by
    // element.
    names.sort (false);
    return names;
}

inline juce::StringArray expectedPresetFileNames()
{
    juce::StringArray names;
    for (const auto& preset : expectedPresets)
        names.add (juce::String (preset.name) + ".quorvel");
    names.sort (false);
    return names;
}
} // namespace qv::test::factory
