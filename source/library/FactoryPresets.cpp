/*
 * Writes eight preset files, each built from the same default parameters plus a short list of
 * overrides. For every table row the defaults are copied and overridden, a description of the
 * row's sample is appended, and the tree is saved as XML under the preset's name. The wav files
 * are only referred to by path, not opened. The outcome is one success flag, which
 * installFactoryContent needs to be true before it writes its version marker.
 */
#include "library/FactoryPresets.h"

#include "model/ParameterTable.h"
#include "model/StateIds.h"

#include <array>

namespace qv
{
namespace
{
// N is deduced from the array, so a list can grow or shrink without a count to keep in step;
// bass808 gives 4.
template <size_t N>
constexpr ParamOverrides overrides (const ParamOverride (&list)[N])
{
    return { list, N };
}

// Values go into the tree unscaled, so they must be in the unit the parameter state stores.
// Parameters not listed keep their defaults.
constexpr ParamOverride bass808[] { { ParamIds::glideMode, 1 },
                                    { ParamIds::glideTime, 80 },
                                    { ParamIds::drive, 12 },
                                    { ParamIds::release, 350 } };
// Its preset plays the same wav at the same root note as the bass808 one, but with the loop off.
constexpr ParamOverride deadDrop808[] { { ParamIds::dropOn, 1 },
                                        { ParamIds::dropSemis, 12 },
                                        { ParamIds::dropTime, 320 },
                                        { ParamIds::trigMode, 1 },
                                        { ParamIds::drive, 18 } };
constexpr ParamOverride kickBass[] { { ParamIds::lofiOn, 1 },       { ParamIds::lofiBits, 12 },
                                     { ParamIds::lofiRate, 26040 }, { ParamIds::lofiHardBits, 1 },
                                     { ParamIds::drive, 20 },       { ParamIds::release, 250 } };
constexpr ParamOverride snareLead[] { { ParamIds::pitchMode, 1 }, { ParamIds::drive, 22 }, { ParamIds::release, 120 } };
constexpr ParamOverride chipPluck[] { { ParamIds::lofiOn, 1 },
                                      { ParamIds::lofiBits, 8 },
                                      { ParamIds::lofiRate, 22050 },
                                      { ParamIds::release, 90 } };
constexpr ParamOverride arcadeOrgan[] { { ParamIds::attack, 6 }, { ParamIds::release, 280 }, { ParamIds::drive, 8 } };
constexpr ParamOverride fairlightVox[] { { ParamIds::pitchMode, 1 }, { ParamIds::lofiOn, 1 },
                                         { ParamIds::lofiBits, 10 }, { ParamIds::lofiRate, 30000 },
                                         { ParamIds::attack, 12 },   { ParamIds::release, 400 } };
constexpr ParamOverride crushBell[] { { ParamIds::lofiOn, 1 },
                                      { ParamIds::lofiBits, 10 },
                                      { ParamIds::release, 600 },
                                      { ParamIds::filterLP, 9000 } };

// In the order the files are written.
constexpr std::array<FactoryPreset, 8> factoryPresets { {
    { "808 Bass", "QV 808 C1.wav", 36, true, overrides (bass808) },
    { "Dead Drop 808", "QV 808 C1.wav", 36, false, overrides (deadDrop808) },
    { "SP1200 Kick Bass", "QV Kick SP.wav", 60, true, overrides (kickBass) },
    { "Linn Snare Lead", "QV Snare Linn.wav", 60, false, overrides (snareLead) },
    { "Chip Pluck", "QV ChipPluck C3.wav", 60, false, overrides (chipPluck) },
    { "Arcade Organ", "QV ArcadeOrgan C3.wav", 60, true, overrides (arcadeOrgan) },
    { "Fairlight Vox", "QV Vox C3.wav", 60, true, overrides (fairlightVox) },
    { "First Crush Bell", "QV Bell C4.wav", 72, false, overrides (crushBell) },
} };

/** The defaults with the preset's overrides; an id the tree lacks gets a new "PARAM" at the end. */
juce::ValueTree makePresetParameters (const juce::ValueTree& defaultParams, const ParamOverrides& params)
{
    // A ValueTree is a handle to shared data, so a plain assignment would write the overrides into
    // the caller's defaults and carry them over into the next preset. The deep copy keeps each
    // preset independent.
    auto tree = defaultParams.createCopy();

    for (const auto& item : params)
    {
        auto child = tree.getChildWithProperty (StateIds::paramId, juce::String (item.parameterId));
        if (! child.isValid())
        {
            child = juce::ValueTree (StateIds::param);
            child.setProperty (StateIds::paramId, juce::String (item.parameterId), nullptr);
            tree.appendChild (child, nullptr);
        }
        // Reached for found and newly added children alike; child refers to the node inside the
        // copy, so setting it here changes the tree that is returned.
        child.setProperty (StateIds::paramValue, (double) item.value, nullptr);
    }

    return tree;
}

juce::ValueTree makeCurrentSample (const juce::File& samplesDir, const FactoryPreset& preset)
{
    const auto sample = samplesDir.getChildFile (preset.sampleFile);

    juce::ValueTree current (StateIds::currentSample);
    // The full path is stored, so a preset refers to the samples folder as it was located when the
    // file was written. The name drops the extension: "QV Bell C4.wav" becomes "QV Bell C4".
    current.setProperty (StateIds::path, sample.getFullPathName(), nullptr);
    current.setProperty (StateIds::name, sample.getFileNameWithoutExtension(), nullptr);
    current.setProperty (StateIds::rootNote, preset.rootNote, nullptr);
    current.setProperty (StateIds::loopOn, preset.loopOn, nullptr);
    // Both loop points are 0 in every factory preset, including those with loopOn true.
    current.setProperty (StateIds::loopStart, 0, nullptr);
    current.setProperty (StateIds::loopEnd, 0, nullptr);
    return current;
}

bool writeFactoryPreset (const juce::File& presetsDir, const juce::File& samplesDir,
                         const juce::ValueTree& defaultParams, const FactoryPreset& preset)
{
    juce::ValueTree root (StateIds::quorvel);
    root.setProperty (StateIds::version, "factory", nullptr);
    root.setProperty (StateIds::presetName, juce::String (preset.presetName), nullptr);
    root.appendChild (makePresetParameters (defaultParams, preset.params), nullptr);
    root.appendChild (makeCurrentSample (samplesDir, preset), nullptr);

    const auto xml = root.createXml();
    // The name doubles as the file name, as in "808 Bass.quorvel", so names must be unique and
    // valid in file names. An existing file of that name is replaced, which lets a repeated
    // generation run over earlier output.
    return xml != nullptr && xml->writeTo (presetsDir.getChildFile (juce::String (preset.presetName) + ".quorvel"));
}
} // namespace

bool writeFactoryPresets (const juce::File& presetsDir, const juce::File& samplesDir, const juce::ValueTree& defaultParams)
{
    bool allWritten = true;

    // The write stands left of && so that it runs even after an earlier failure; swapped, the
    // first false would skip all remaining presets. One failure still makes the final result
    // false.
    for (const auto& preset : factoryPresets)
        allWritten = writeFactoryPreset (presetsDir, samplesDir, defaultParams, preset) && allWritten;

    return allWritten;
}
} // namespace qv
