#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qv
{
/** Names of the state tree (host state and preset files), created once when the module is loaded. */
struct StateIds
{
    // The root
    static const juce::Identifier quorvel; // the root's type
    static const juce::Identifier version;
    static const juce::Identifier presetName;
    static const juce::Identifier guiScaleUI;
    static const juce::Identifier vaultStereo;
    static const juce::Identifier vaultBits;
    static const juce::Identifier vaultKitScale;

    // The parameter tree: one child per parameter
    static const juce::Identifier param; // a child's type
    static const juce::Identifier paramId;
    static const juce::Identifier paramValue;
    static const juce::Identifier gruskDrawerOpen; // on the parameter tree's root

    // The child naming the current sample, with its edits
    static const juce::Identifier currentSample;
    static const juce::Identifier path;
    static const juce::Identifier name;
    static const juce::Identifier rootNote;
    static const juce::Identifier loopOn;
    static const juce::Identifier loopStart;
    static const juce::Identifier loopEnd;
    static const juce::Identifier trimStart;
    static const juce::Identifier trimEnd;
    static const juce::Identifier fadeInMs;
    static const juce::Identifier fadeOutMs;
    static const juce::Identifier fadeInCurve;
    static const juce::Identifier fadeOutCurve;
};

/** The program version written into every state tree. */
inline constexpr const char* stateTreeVersion = "0.11.1";

/** A state nests three levels deep. Data nested deeper than this is refused before it is built,
    so hostile host data or preset files cannot exhaust the stack. */
inline constexpr int maxStateTreeDepth = 32;
} // namespace qv
