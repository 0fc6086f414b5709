#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qv
{
/** 32-bit linear congruential noise. Every factory sample that uses noise starts a fresh source,
    so the files come out the same on every run and every machine. Any thread (no shared state). */
class LcgNoise
{
public:
    /** Advances the state and returns it as a signed 32-bit integer scaled by 2^-31: [-1, 1). */
    float next() noexcept;

private:
    uint32_t state = 0x1234ABCDu;
};

/** Renders the eight factory samples (mono, 44.1 kHz, 24-bit WAV) into `folder`, replacing files
    of the same names and leaving other files alone. Returns true only when all eight files were
    written completely; a file that fails does not stop the others.
    Thread that constructs the processor, under the installer's lock. */
bool synthesizeSamples (const juce::File& folder);
} // namespace qv
