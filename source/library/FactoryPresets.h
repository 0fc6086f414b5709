#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace qv
{
/** One parameter of a factory preset that differs from its default: the parameter id and its
    real (not normalised) value. */
struct ParamOverride
{
    const char* parameterId;
    float value;
};

/** A read-only run of overrides, applied in order. */
struct ParamOverrides
{
    const ParamOverride* first = nullptr;
    size_t count = 0;

    const ParamOverride* begin() const noexcept { return first; }
    const ParamOverride* end() const noexcept { return first + count; }
};

/** One factory preset: the default parameters with a few overrides, pointing at a factory sample. */
struct FactoryPreset
{
    const char* presetName; // also the file name without ".quorvel"
    const char* sampleFile; // a file name inside "Factory Samples"
    int rootNote;
    bool loopOn;
    ParamOverrides params;
};

/** Writes the eight factory presets into `presetsDir` in the preset-file form, each naming its
    sample inside `samplesDir`; `defaultParams` is the "PARAMS" tree with every parameter at its
    default. Existing files of the same names are replaced, others left alone. Returns true only
    when all eight files were written.
    Thread that constructs the processor, under the installer's lock. */
bool writeFactoryPresets (const juce::File& presetsDir, const juce::File& samplesDir, const juce::ValueTree& defaultParams);
} // namespace qv
