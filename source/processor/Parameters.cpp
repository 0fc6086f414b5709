#include "processor/Parameters.h"

namespace qv
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void addFloat (Layout& layout, const char* id, const char* name, float min, float max, float skew, float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                             juce::NormalisableRange<float> (min, max, 0.0f, skew, false),
                                                             defaultValue));
}

void addInt (Layout& layout, const char* id, const char* name, int min, int max, int defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 0 }, name, min, max, defaultValue));
}

void addChoice (Layout& layout, const char* id, const char* name, juce::StringArray options)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, options, 0));
}

void addBool (Layout& layout, const char* id, const char* name)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, false));
}
} // namespace

Layout createParameterLayout()
{
    Layout layout;
    addFloat (layout, "attack", "Attack", 0.0f, 5000.0f, 0.3f, 1.0f);
    addFloat (layout, "decay", "Decay", 1.0f, 10000.0f, 0.3f, 500.0f);
    addFloat (layout, "sustain", "Sustain", 0.0f, 1.0f, 1.0f, 1.0f);
    addFloat (layout, "release", "Release", 1.0f, 20000.0f, 0.3f, 200.0f);
    addInt (layout, "tuneCoarse", "Tune Coarse", -24, 24, 0);
    addFloat (layout, "tuneFine", "Tune Fine", -100.0f, 100.0f, 1.0f, 0.0f);
    addInt (layout, "pbRange", "PB Range", 0, 12, 2);
    addChoice (layout, "glideMode", "Glide Mode", { "Off", "Legato", "Always" });
    addFloat (layout, "glideTime", "Glide Time", 1.0f, 2000.0f, 0.35f, 200.0f);
    addBool (layout, "dropOn", "Drop On");
    addInt (layout, "dropSemis", "Drop Semis", 0, 24, 12);
    addFloat (layout, "dropTime", "Drop Time", 10.0f, 2000.0f, 0.35f, 300.0f);
    addChoice (layout, "voiceMode", "Voice Mode", { "Poly", "Mono" });
    addInt (layout, "voices", "Voices", 1, 16, 8);
    addFloat (layout, "velSens", "Velocity Sens", 0.0f, 1.0f, 1.0f, 1.0f);
    addChoice (layout, "trigMode", "Trigger", { "Gate", "One-Shot" });
    addChoice (layout, "pitchMode", "Pitch Mode", { "Repitch", "Stretch" });
    addFloat (layout, "drive", "Drive", 0.0f, 100.0f, 1.0f, 0.0f);
    addBool (layout, "lofiOn", "9.31 On");
    addInt (layout, "lofiBits", "9.31 Bits", 4, 16, 12);
    addFloat (layout, "lofiRate", "9.31 Rate", 1000.0f, 44100.0f, 0.35f, 26040.0f);
    addBool (layout, "lofiHardBits", "9.31 Hard Bits");
    addFloat (layout, "filterHP", "Filter HP", 20.0f, 2000.0f, 0.3f, 20.0f);
    addFloat (layout, "filterLP", "Filter LP", 200.0f, 20000.0f, 0.3f, 20000.0f);
    addFloat (layout, "outputGain", "Output", -24.0f, 12.0f, 1.0f, 0.0f);
    addFloat (layout, "lofiMix", "Grusk Mix", 0.0f, 100.0f, 1.0f, 100.0f);
    addBool (layout, "reverseOn", "Reverse");
    return layout;
}
} // namespace qv
