/*
 * Creates the juce::Identifier objects behind the state tree's node types and property names. The
 * strings are the stored format: with one of them changed, a state saved under the old name no
 * longer yields that value. They are built during static initialisation, so another source file's
 * static initialiser cannot count on them being ready.
 */
#include "model/StateIds.h"

namespace qv
{
const juce::Identifier StateIds::quorvel { "Quorvel" };
const juce::Identifier StateIds::version { "version" };
const juce::Identifier StateIds::presetName { "presetName" };
const juce::Identifier StateIds::guiScaleUI { "guiScaleUI" };
const juce::Identifier StateIds::vaultStereo { "vaultStereo" };
const juce::Identifier StateIds::vaultBits { "vaultBits" };
const juce::Identifier StateIds::vaultKitScale { "vaultKitScale" };

// PARAM, id and value are also the names juce::AudioProcessorValueTreeState gives its own
// children, so these three have to keep that spelling.
const juce::Identifier StateIds::param { "PARAM" };
const juce::Identifier StateIds::paramId { "id" };
const juce::Identifier StateIds::paramValue { "value" };
const juce::Identifier StateIds::gruskDrawerOpen { "gruskDrawerOpen" };

const juce::Identifier StateIds::currentSample { "CurrentSample" };
const juce::Identifier StateIds::path { "path" };
const juce::Identifier StateIds::name { "name" };
const juce::Identifier StateIds::rootNote { "rootNote" };
const juce::Identifier StateIds::loopOn { "loopOn" };
const juce::Identifier StateIds::loopStart { "loopStart" };
const juce::Identifier StateIds::loopEnd { "loopEnd" };
const juce::Identifier StateIds::trimStart { "trimStart" };
const juce::Identifier StateIds::trimEnd { "trimEnd" };
const juce::Identifier StateIds::fadeInMs { "fadeInMs" };
const juce::Identifier StateIds::fadeOutMs { "fadeOutMs" };
const juce::Identifier StateIds::fadeInCurve { "fadeInCurve" };
const juce::Identifier StateIds::fadeOutCurve { "fadeOutCurve" };
} // namespace qv
