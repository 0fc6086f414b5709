#pragma once

namespace qv
{
/** Plain snapshot of the engine parameters, copied into the voice engine once per block.
    Defaults equal the parameter defaults. */
struct EngineSettings
{
    float attack = 1.0f;      // ms
    float decay = 500.0f;     // ms
    float sustain = 1.0f;     // level
    float release = 200.0f;   // ms
    int tuneCoarse = 0;       // semitones
    float tuneFine = 0.0f;    // cents
    int pbRange = 2;          // semitones
    int glideMode = 0;        // 0 Off, 1 Legato, 2 Always
    float glideTime = 200.0f; // ms
    bool dropOn = false;
    int dropSemis = 12;
    float dropTime = 300.0f; // ms
    bool mono = false;
    int voices = 8;
    float velSens = 1.0f;
    bool oneShot = false;
    bool stretch = false;
};

/** Plain snapshot of the lofi character module's parameters. */
struct LofiSettings
{
    float drive = 0.0f; // percent
    bool on = false;
    int bits = 12;
    float rate = 26040.0f; // Hz
    bool hardBits = false;
    float mix = 100.0f; // percent
    float highPassHz = 20.0f;
    float lowPassHz = 20000.0f;
};

/** The snapshot with every value that is not finite replaced by its default: a NaN or infinity
    from a broken host, state or caller acts as the parameter's default instead of reaching the
    output. Any thread. */
EngineSettings withFiniteValues (const EngineSettings& settings) noexcept;
LofiSettings withFiniteValues (const LofiSettings& settings) noexcept;
} // namespace qv
