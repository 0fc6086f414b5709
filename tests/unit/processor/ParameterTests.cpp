// The parameter set as the tree holds it, the two settings snapshots and the output-gain law.
#include "engine/LofiProcessor.h"
#include "engine/VoiceEngine.h"
#include "processor/Parameters.h"
#include "ProcessorInternals.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One row per continuous parameter: the id used for lookup, the displayed name, and the range,
// skew and default in the parameter's own units. The numbers are written out here, not read from
// the code under test, so a change there shows up as a failure.
struct FloatCase
{
    const char* id;
    const char* name;
    // The skew bends the slider's travel: position = ((value - min) / (max - min)) ^ skew. A skew
    // of 1 is linear, and one below 1 gives low values more room.
    float min, max, skew, defaultValue;
};

// These 14 rows and the 13 in steppedCases make up the 27 parameters. The tests loop over the
// rows, so a new parameter has its range and default checked only once it has a row in one of the
// two tables.
const FloatCase floatCases[] = {
    { "attack", "Attack", 0, 5000, 0.3f, 1 },
    { "decay", "Decay", 1, 10000, 0.3f, 500 },
    { "sustain", "Sustain", 0, 1, 1, 1 },
    { "release", "Release", 1, 20000, 0.3f, 200 },
    { "tuneFine", "Tune Fine", -100, 100, 1, 0 },
    { "glideTime", "Glide Time", 1, 2000, 0.35f, 200 },
    { "dropTime", "Drop Time", 10, 2000, 0.35f, 300 },
    { "velSens", "Velocity Sens", 0, 1, 1, 1 },
    { "drive", "Drive", 0, 100, 1, 0 },
    { "lofiRate", "9.31 Rate", 1000, 44100, 0.35f, 26040 },
    { "filterHP", "Filter HP", 20, 2000, 0.3f, 20 },
    { "filterLP", "Filter LP", 200, 20000, 0.3f, 20000 },
    { "outputGain", "Output", -24, 12, 1, 0 },
    { "lofiMix", "Grusk Mix", 0, 100, 1, 100 },
};

// One row per parameter that moves in whole steps. Choice, bool and int parameters share this
// shape, because a choice is held as its index and a bool as 0 or 1.
struct SteppedCase
{
    const char* id;
    const char* name;
    int min, max, defaultValue;
    juce::StringArray choices; // empty for int and bool parameters
};

// A 0 to 1 row without choices is expected to be a bool parameter. voiceMode, trigMode and
// pitchMode have the same range but list their choices, so they are compared as choice parameters.
const SteppedCase steppedCases[] = {
    { "tuneCoarse", "Tune Coarse", -24, 24, 0, {} },
    { "pbRange", "PB Range", 0, 12, 2, {} },
    { "glideMode", "Glide Mode", 0, 2, 0, { "Off", "Legato", "Always" } },
    { "dropOn", "Drop On", 0, 1, 0, {} },
    { "dropSemis", "Drop Semis", 0, 24, 12, {} },
    { "voiceMode", "Voice Mode", 0, 1, 0, { "Poly", "Mono" } },
    { "voices", "Voices", 1, 16, 8, {} },
    { "trigMode", "Trigger", 0, 1, 0, { "Gate", "One-Shot" } },
    { "pitchMode", "Pitch Mode", 0, 1, 0, { "Repitch", "Stretch" } },
    { "lofiOn", "9.31 On", 0, 1, 0, {} },
    { "lofiBits", "9.31 Bits", 4, 16, 12, {} },
    { "lofiHardBits", "9.31 Hard Bits", 0, 1, 0, {} },
    { "reverseOn", "Reverse", 0, 1, 0, {} },
};
} // namespace

// GoogleTest builds a new fixture for each test, so values that one test writes into the processor
// never reach the next.
class ParameterTable : public ::testing::Test
{
protected:
    qv::QuorvelProcessor processor;
};

TEST_F (ParameterTable, listsTheTwentySevenIdsInLayoutOrder)
{
    // The order itself is under test: position i here must match index i in the processor's list,
    // so inserting or moving a parameter means editing this array too.
    const char* order[] = { "attack",     "decay",     "sustain",   "release",      "tuneCoarse", "tuneFine",
                            "pbRange",    "glideMode", "glideTime", "dropOn",       "dropSemis",  "dropTime",
                            "voiceMode",  "voices",    "velSens",   "trigMode",     "pitchMode",  "drive",
                            "lofiOn",     "lofiBits",  "lofiRate",  "lofiHardBits", "filterHP",   "filterLP",
                            "outputGain", "lofiMix",   "reverseOn" };
    const auto& parameters = processor.getParameters();
    // A fatal check, because the loop below indexes both lists up to 26.
    ASSERT_EQ (parameters.size(), 27);
    for (int i = 0; i < 27; ++i)
    {
        // getParameters() hands out base class pointers, while the id and the version hint belong
        // to a derived class, hence the cast and the null check before use.
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), order[i]);
        EXPECT_EQ (withId->getVersionHint(), 0);
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_TRUE (withId->getLabel().isEmpty());
    }
}

TEST_F (ParameterTable, floatRangesSkewsAndDefaults)
{
    for (const auto& c : floatCases)
    {
        SCOPED_TRACE (c.id);
        // An unknown id and a parameter of another type both end as null here, so the one
        // assertion below covers both.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.getParameterTree().getParameter (c.id));
        ASSERT_NE (p, nullptr);
        // The argument is the maximum length. The names are far shorter, so the whole name is
        // compared.
        EXPECT_EQ (p->getName (100), c.name);
        EXPECT_EQ (p->range.start, c.min);
        EXPECT_EQ (p->range.end, c.max);
        // An interval of 0 means the range does not snap to steps.
        EXPECT_EQ (p->range.interval, 0.0f);
        EXPECT_EQ (p->range.skew, c.skew);
        // A symmetric skew would bend the range around its centre, and the position formula below
        // would no longer hold.
        EXPECT_FALSE (p->range.symmetricSkew);
        // The skew's round trip is not exact, so the default reads back within a tolerance.
        EXPECT_NEAR (processor.getParameterTree().getRawParameterValue (c.id)->load(), c.defaultValue,
                     std::max (1.0e-4f, c.defaultValue * 1.0e-5f));
        // For decay this is ((500 - 1) / (10000 - 1)) ^ 0.3, about 0.407. A default at the
        // minimum, as for filterHP, gives 0, and one at the maximum, as for filterLP, gives 1.
        const auto expectedPosition = std::pow ((c.defaultValue - c.min) / (c.max - c.min), c.skew);
        // AudioParameterFloat overrides getDefaultValue() privately, so the call has to go through
        // the base class, where it is public.
        EXPECT_NEAR (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue(), expectedPosition, 1.0e-6f);
    }
}

TEST_F (ParameterTable, steppedRangesChoicesAndDefaults)
{
    for (const auto& c : steppedCases)
    {
        SCOPED_TRACE (c.id);
        auto* p = processor.getParameterTree().getParameter (c.id);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), c.name);
        // An exact comparison works here, unlike for the skewed floats, because stepped values
        // snap to whole numbers.
        EXPECT_EQ (processor.getParameterTree().getRawParameterValue (c.id)->load(), (float) c.defaultValue);
        EXPECT_EQ (p->getNormalisableRange().start, (float) c.min);
        EXPECT_EQ (p->getNormalisableRange().end, (float) c.max);
        // The choice test must come first: voiceMode also runs from 0 to 1 and would otherwise be
        // expected to be a bool. lofiOn is no choice and spans 0 to 1, so it must be a bool;
        // voices spans 1 to 16, so it must be an int.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            EXPECT_EQ (choice->choices, c.choices);
        else if (c.max - c.min == 1 && c.min == 0)
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
        else
            EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr);
    }
}

TEST_F (ParameterTable, attackDefaultSitsAtTheSkewedPosition)
{
    auto* attack = processor.getParameterTree().getParameter ("attack");
    // The same law with the numbers spelled out: 0.0002 ^ 0.3 is about 0.078, so a default of 1 in
    // a range up to 5000 still sits nearly 8% along the slider.
    EXPECT_NEAR (attack->getDefaultValue(), std::pow (1.0 / 5000.0, 0.3), 1.0e-6);
}

// The defaults exist twice, in the parameters and in the settings structs' own initial values, and
// this test keeps the two in step. Skewed parameters are compared within a tolerance, linear and
// stepped ones exactly.
TEST_F (ParameterTable, freshSnapshotsEqualDefaultConstructedOnes)
{
    const auto e = processor.makeEngineSettings();
    const qv::EngineSettings d;
    EXPECT_NEAR (e.attack, d.attack, 1.0e-4f);
    EXPECT_NEAR (e.decay, d.decay, 1.0e-2f);
    EXPECT_EQ (e.sustain, d.sustain);
    EXPECT_NEAR (e.release, d.release, 1.0e-2f);
    EXPECT_EQ (e.tuneCoarse, d.tuneCoarse);
    EXPECT_EQ (e.tuneFine, d.tuneFine);
    EXPECT_EQ (e.pbRange, d.pbRange);
    EXPECT_EQ (e.glideMode, d.glideMode);
    EXPECT_NEAR (e.glideTime, d.glideTime, 1.0e-2f);
    EXPECT_EQ (e.dropOn, d.dropOn);
    EXPECT_EQ (e.dropSemis, d.dropSemis);
    EXPECT_NEAR (e.dropTime, d.dropTime, 1.0e-2f);
    EXPECT_EQ (e.mono, d.mono);
    EXPECT_EQ (e.voices, d.voices);
    EXPECT_EQ (e.velSens, d.velSens);
    EXPECT_EQ (e.oneShot, d.oneShot);
    EXPECT_EQ (e.stretch, d.stretch);

    const auto l = processor.makeLofiSettings();
    const qv::LofiSettings ld;
    EXPECT_EQ (l.drive, ld.drive);
    EXPECT_EQ (l.on, ld.on);
    EXPECT_EQ (l.bits, ld.bits);
    EXPECT_NEAR (l.rate, ld.rate, 0.5f);
    EXPECT_EQ (l.hardBits, ld.hardBits);
    EXPECT_EQ (l.mix, ld.mix);
    EXPECT_NEAR (l.highPassHz, ld.highPassHz, 1.0e-3f);
    EXPECT_NEAR (l.lowPassHz, ld.lowPassHz, 0.5f);
}

namespace
{
// Takes a value in the parameter's own units and sends it the way a host would, as a 0 to 1
// position, so the range applies. tuneCoarse -7 becomes 17 / 48, about 0.354, and converts back to
// -7. The id must exist, since the pointer is used directly.
void setRaw (qv::QuorvelProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TEST_F (ParameterTable, snapshotsConvertChoicesSwitchesAndInts)
{
    // Choices are set by index: 2 is "Always" in glideMode, and 1 is the second entry of the three
    // two-way choices below.
    setRaw (processor, "glideMode", 2);
    setRaw (processor, "voiceMode", 1);
    setRaw (processor, "trigMode", 1);
    setRaw (processor, "pitchMode", 1);
    setRaw (processor, "dropOn", 1);
    setRaw (processor, "tuneCoarse", -7);
    setRaw (processor, "voices", 16);
    setRaw (processor, "lofiOn", 1);
    setRaw (processor, "lofiHardBits", 1);
    setRaw (processor, "lofiBits", 4);
    setRaw (processor, "drive", 42.5f);

    const auto e = processor.makeEngineSettings();
    EXPECT_EQ (e.glideMode, 2);
    EXPECT_TRUE (e.mono);
    EXPECT_TRUE (e.oneShot);
    EXPECT_TRUE (e.stretch);
    EXPECT_TRUE (e.dropOn);
    EXPECT_EQ (e.tuneCoarse, -7);
    EXPECT_EQ (e.voices, 16);

    const auto l = processor.makeLofiSettings();
    EXPECT_TRUE (l.on);
    EXPECT_TRUE (l.hardBits);
    EXPECT_EQ (l.bits, 4);
    // 42.5 travels as the position 0.425 and back, so it is compared within a tolerance.
    EXPECT_NEAR (l.drive, 42.5f, 1.0e-4f);

    // Making a snapshot leaves the engine alone. Only this call is expected to bring the values
    // into the engine's own settings, which the next lines read through the test access.
    processor.applyEngineSettings();
    EXPECT_EQ (qv::test::internals (processor).engine.settings.glideMode, 2);
    EXPECT_TRUE (qv::test::internals (processor).engine.settings.stretch);
}

TEST_F (ParameterTable, valuesThatAreNotFiniteReadAsTheDefaults)
{
    // A host can send NaN, which the framework's ranges let through to the raw values.
    const qv::EngineSettings d;
    const qv::LofiSettings ld;
    for (const float bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        // Storing straight into the raw atomics bypasses the parameters' ranges, and every
        // parameter is bad at once, so no field can lean on a good neighbour.
        for (const auto& definition : qv::parameterTable)
            processor.getParameterTree().getRawParameterValue (definition.id)->store (bad);

        const auto e = processor.makeEngineSettings();
        // Exact even for skewed parameters: the replacement must be the struct's own default, not
        // one that went through the skew and back.
        EXPECT_EQ (e.attack, d.attack) << bad;
        EXPECT_EQ (e.decay, d.decay) << bad;
        EXPECT_EQ (e.sustain, d.sustain) << bad;
        EXPECT_EQ (e.release, d.release) << bad;
        EXPECT_EQ (e.tuneCoarse, d.tuneCoarse) << bad;
        EXPECT_EQ (e.tuneFine, d.tuneFine) << bad;
        EXPECT_EQ (e.pbRange, d.pbRange) << bad;
        EXPECT_EQ (e.glideMode, d.glideMode) << bad;
        EXPECT_EQ (e.glideTime, d.glideTime) << bad;
        EXPECT_EQ (e.dropOn, d.dropOn) << bad;
        EXPECT_EQ (e.dropSemis, d.dropSemis) << bad;
        EXPECT_EQ (e.dropTime, d.dropTime) << bad;
        EXPECT_EQ (e.mono, d.mono) << bad;
        EXPECT_EQ (e.voices, d.voices) << bad;
        EXPECT_EQ (e.velSens, d.velSens) << bad;
        EXPECT_EQ (e.oneShot, d.oneShot) << bad;
        EXPECT_EQ (e.stretch, d.stretch) << bad;

        const auto l = processor.makeLofiSettings();
        EXPECT_EQ (l.drive, ld.drive) << bad;
        EXPECT_EQ (l.on, ld.on) << bad;
        EXPECT_EQ (l.bits, ld.bits) << bad;
        EXPECT_EQ (l.rate, ld.rate) << bad;
        EXPECT_EQ (l.hardBits, ld.hardBits) << bad;
        EXPECT_EQ (l.mix, ld.mix) << bad;
        EXPECT_EQ (l.highPassHz, ld.highPassHz) << bad;
        EXPECT_EQ (l.lowPassHz, ld.lowPassHz) << bad;
    }
}

// The gain is 10 ^ (dB / 20), with a floor: at -100 dB and below it is exactly 0, while -99.99 dB
// must still give a little more than 0.
TEST (OutputGain, decibelLaw)
{
    EXPECT_EQ (qv::decibelsToGain (0.0f), 1.0f);
    EXPECT_EQ (qv::decibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (qv::decibelsToGain (-250.0f), 0.0f);
    EXPECT_GT (qv::decibelsToGain (-99.99f), 0.0f);
    // -24 / 20 = -1.2, a gain of about 0.063. The 12 dB below gives 10 ^ 0.6, about 3.98. These
    // are the two ends of the outputGain range.
    EXPECT_FLOAT_EQ (qv::decibelsToGain (-24.0f), (float) std::pow (10.0, -1.2));
    EXPECT_FLOAT_EQ (qv::decibelsToGain (12.0f), (float) std::pow (10.0, 0.6));
    EXPECT_FLOAT_EQ (qv::decibelsToGain (-6.0f), (float) std::pow (10.0, -0.3));
}
