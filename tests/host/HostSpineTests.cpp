// What a DAW sees of the built bundle: its description, buses, MIDI answers, programs and the
// parameter list, and that it survives repeated create / prepare / process / destroy cycles.
#include "HostFixture.h"

#include <cmath>

using namespace qv::host;

// An unreadable bundle surfaces here as wrong values rather than a crash: describePlugin returns a
// blank description when the scan finds nothing, and the name check then fails first.
TEST (HostDescription, reportsTheInstrumentAsBuilt)
{
    const auto d = describePlugin();
    EXPECT_EQ (d.name, "Quorvel");
    EXPECT_EQ (d.manufacturerName, "Velmira");
    EXPECT_EQ (d.version, "0.11.1");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.category, "Instrument|Sampler");
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (HostDescription, answersLikeAMidiInstrumentWithoutAProgramList)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    // The processor answers one program; JUCE's VST3 wrapper publishes a program list only for
    // more than one, so a host sees none.
    EXPECT_EQ (plugin->getNumPrograms(), 0);
}

TEST (HostBuses, oneStereoOutputNamedOutputAndNoInput)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getBusCount (true), 0);
    // Asserted rather than expected, because the lines below dereference output bus 0, which has
    // to exist.
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (HostBuses, acceptsMonoAndStereoOnly)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);

    // Each case pairs a channel set with the answer wanted for it as the single output bus, so
    // both the accepted and the refused side of the rule are covered.
    const struct
    {
        juce::AudioChannelSet set;
        bool accepted;
    } cases[] = {
        { juce::AudioChannelSet::mono(), true },           { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::createLCR(), false },     { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        // Only an output bus is added. A layout must have as many buses as the processor in each
        // direction, and this plug-in has no input.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << c.set.getDescription();
    }

    // The loop above only asks whether a layout would do. Here mono is actually applied, so the
    // channel total has to follow it from 2 down to 1.
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (plugin->setBusesLayout (mono));
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 1);
}

namespace
{
enum class Kind
{
    continuous,
    stepped
};

// One row of the table below, in the units of the parameter's text; for choices and switches these
// are indices counted from 0.
struct ExpectedParameter
{
    const char* name;
    Kind kind;
    float min, max, skew, defaultValue;
    const char* defaultText; // exact text for stepped parameters, empty for continuous ones
    int numSteps;            // stepped parameters only: the values a host can choose from
};

// Maps the default into the host's 0 to 1 range. Attack, with default 1 in 0 to 5000 and skew 0.3,
// gives 0.0002 to the power 0.3, about 0.078. The range must not be empty, as its width is the
// divisor.
float normalisedDefault (const ExpectedParameter& e)
{
    // Stepped parameters are spaced evenly, so their skew is ignored: Voices at 8 in 1 to 16 gives
    // 7 / 15, about 0.467.
    if (e.kind == Kind::stepped)
        return (e.defaultValue - e.min) / (e.max - e.min);
    return std::pow ((e.defaultValue - e.min) / (e.max - e.min), e.skew);
}

// Row order is part of the expectation, since the test compares by index. For stepped rows the
// step count is max - min + 1, so -24 to 24 has 49; the 0 in continuous rows is never read.
const ExpectedParameter expectedParameters[] = {
    { "Attack", Kind::continuous, 0, 5000, 0.3f, 1, "", 0 },
    { "Decay", Kind::continuous, 1, 10000, 0.3f, 500, "", 0 },
    { "Sustain", Kind::continuous, 0, 1, 1.0f, 1, "", 0 },
    { "Release", Kind::continuous, 1, 20000, 0.3f, 200, "", 0 },
    { "Tune Coarse", Kind::stepped, -24, 24, 1, 0, "0", 49 },
    { "Tune Fine", Kind::continuous, -100, 100, 1.0f, 0, "", 0 },
    { "PB Range", Kind::stepped, 0, 12, 1, 2, "2", 13 },
    { "Glide Mode", Kind::stepped, 0, 2, 1, 0, "Off", 3 },
    { "Glide Time", Kind::continuous, 1, 2000, 0.35f, 200, "", 0 },
    { "Drop On", Kind::stepped, 0, 1, 1, 0, "Off", 2 },
    { "Drop Semis", Kind::stepped, 0, 24, 1, 12, "12", 25 },
    { "Drop Time", Kind::continuous, 10, 2000, 0.35f, 300, "", 0 },
    { "Voice Mode", Kind::stepped, 0, 1, 1, 0, "Poly", 2 },
    { "Voices", Kind::stepped, 1, 16, 1, 8, "8", 16 },
    { "Velocity Sens", Kind::continuous, 0, 1, 1.0f, 1, "", 0 },
    { "Trigger", Kind::stepped, 0, 1, 1, 0, "Gate", 2 },
    { "Pitch Mode", Kind::stepped, 0, 1, 1, 0, "Repitch", 2 },
    { "Drive", Kind::continuous, 0, 100, 1.0f, 0, "", 0 },
    { "9.31 On", Kind::stepped, 0, 1, 1, 0, "Off", 2 },
    { "9.31 Bits", Kind::stepped, 4, 16, 1, 12, "12", 13 },
    { "9.31 Rate", Kind::continuous, 1000, 44100, 0.35f, 26040, "", 0 },
    { "9.31 Hard Bits", Kind::stepped, 0, 1, 1, 0, "Off", 2 },
    { "Filter HP", Kind::continuous, 20, 2000, 0.3f, 20, "", 0 },
    { "Filter LP", Kind::continuous, 200, 20000, 0.3f, 20000, "", 0 },
    { "Output", Kind::continuous, -24, 12, 1.0f, 0, "", 0 },
    { "Grusk Mix", Kind::continuous, 0, 100, 1.0f, 100, "", 0 },
    { "Reverse", Kind::stepped, 0, 1, 1, 0, "Off", 2 },
};
} // namespace

TEST (HostParameters, exactlyTheTwentySevenInLayoutOrder)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto parameters = ownParameters (*plugin);
    // Must stop the test on a mismatch: the loop indexes both lists with the same counter and
    // dereferences what it finds.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (size_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& e = expectedParameters[i];
        auto* p = parameters[(int) i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_NEAR (p->getDefaultValue(), normalisedDefault (e), 1.0e-5f);
        // Nothing has been set on this new instance, so its current value must equal its default
        // too.
        EXPECT_NEAR (p->getValue(), normalisedDefault (e), 1.0e-5f);

        // Range ends are exact in the host's texts; the default reads back within the skew's
        // round-trip error.
        if (! juce::CharacterFunctions::isLetter (e.defaultText[0]))
        {
            // Parameters whose texts are words, such as Off or Gate, skip this because they hold
            // no number to parse. Continuous rows have an empty defaultText, whose first character
            // is the terminator and not a letter, so they are checked.
            EXPECT_NEAR (p->getText (0.0f, 100).getFloatValue(), e.min, 1.0e-4f);
            EXPECT_NEAR (p->getText (1.0f, 100).getFloatValue(), e.max, 1.0e-4f);
        }
        if (e.kind == Kind::stepped)
        {
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText);
            EXPECT_EQ (p->getNumSteps(), e.numSteps);
            EXPECT_TRUE (p->isDiscrete());
        }
        else
        {
            // The tolerance grows with the default but never drops below 0.001: 26040 allows about
            // 0.26, while 0 and 1 allow 0.001.
            EXPECT_NEAR (p->getText (p->getDefaultValue(), 100).getFloatValue(), e.defaultValue,
                         std::max (1.0e-3f, std::abs (e.defaultValue) * 1.0e-5f));
            EXPECT_FALSE (p->isDiscrete());
        }
    }
}

TEST (HostParameters, choiceAndSwitchTextsFollowTheValue)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* glide = findParameter (*plugin, "Glide Mode");
    auto* trigger = findParameter (*plugin, "Trigger");
    auto* reverse = findParameter (*plugin, "Reverse");
    ASSERT_TRUE (glide != nullptr && trigger != nullptr && reverse != nullptr);
    // With three choices the normalised positions are 0, 0.5 and 1, so 0.5 is the middle one.
    // getText formats the value passed in, and the parameter itself is not moved.
    EXPECT_EQ (glide->getText (0.5f, 100), "Legato");
    EXPECT_EQ (glide->getText (1.0f, 100), "Always");
    EXPECT_EQ (trigger->getText (1.0f, 100), "One-Shot");
    EXPECT_EQ (reverse->getText (1.0f, 100), "On");
}

TEST (HostLifecycle, hundredCreatePrepareProcessDestroyCycles)
{
    // Scanned once and reused, so the cycles repeat only the life of an instance and not the
    // search of the bundle.
    const auto description = describePlugin();
    juce::VST3PluginFormat format;
    juce::MidiBuffer midi;
    // Both events fall inside one 512-sample block, so every processed block starts a note and
    // releases it again.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);

    // One instance stays alive so the module is loaded once, as in a DAW session.
    auto keeper = createPlugin();
    ASSERT_NE (keeper, nullptr);

    for (int cycle = 0; cycle < 100; ++cycle)
    {
        juce::String error;
        auto plugin = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << "cycle " << cycle << ": " << error;
        plugin->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 4; ++block)
        {
            // A new AudioBuffer has undefined contents, and later passes would still hold the
            // previous block's output.
            buffer.clear();
            // processBlock takes the MIDI buffer by non-const reference and may change it, so each
            // block gets its own copy and the template keeps its two events.
            auto events = midi;
            plugin->processBlock (buffer, events);
        }
        // Let the plug-in's own message thread run its timer between creation and destruction.
        if (cycle % 10 == 0)
            juce::Thread::sleep (35);
        // Resources are released before the instance is destroyed, the order a host follows when
        // it removes a plug-in.
        plugin->releaseResources();
        plugin.reset();
    }
}
