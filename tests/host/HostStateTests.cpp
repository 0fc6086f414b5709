// Host state through the built bundle: what a DAW saves must bring back the same instance.
#include "HostFixture.h"
#include "TestFiles.h"

#include <cmath>
#include <vector>

namespace
{
using qv::host::hostState;
using qv::host::pluginState;

// Feeds state blobs to plug-in instances and compares what they give back, by bytes, by parameter
// and by sound. The plug-in's own state is a ValueTree stream: tests read it with pluginState,
// edit the tree, and send it back through streamOf and setPluginState. The host's wrapping of that
// state comes from hostState and goes to setStateInformation on a second instance. SetUp makes the
// tone file and a fresh first instance for each fixture test; prepareFirstInstance then replaces
// that instance, so it has to run before a test captures any state.
void setPluginState (juce::AudioPluginInstance& instance, const void* data, size_t size)
{
    qv::host::setComponentState (instance, data, size);
}

void setPluginState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& block)
{
    setPluginState (instance, block.getData(), block.getSize());
}

juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance)
{
    // 48 blocks of 512 make 24576 frames, about half a second at 48 kHz.
    constexpr int blockSize = 512, blocks = 48;
    instance.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> out (2, blockSize * blocks);
    // At least two channels, since the copy below reads channels 0 and 1 even if the instance has
    // fewer outputs.
    juce::AudioBuffer<float> block (juce::jmax (2, instance.getTotalNumOutputChannels()), blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        // Both events fall inside a block rather than on its edge. The note lasts from frame 17 to
        // frame 30 * 512 + 5 = 15365, which leaves nearly 18 blocks for the release.
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 17);
        if (b == 30)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 5);
        // The buffer still holds the last block's output, which would otherwise go back in as
        // input.
        block.clear();
        instance.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * blockSize, block, c, 0, blockSize);
    }
    instance.releaseResources();
    return out;
}
} // namespace

class HostState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tone = folder.file ("host tone.wav");
        ASSERT_TRUE (qv::test::writeWav (tone, qv::test::makeSine (220.0, 48000.0, 36000, 0.6f), 48000.0));
        first = qv::host::createPlugin();
        ASSERT_NE (first, nullptr);
    }

    /** Random parameters, a sample with trims, fades, loop and reverse, a changed scale and Vault.
        The parameters are set on a scratch instance: a host hands values over unsnapped, so only
        an instance whose parameters came from a state can match the second one exactly. */
    void prepareFirstInstance()
    {
        juce::Random random (20240611);
        for (auto* p : qv::host::ownParameters (*first))
            p->setValueNotifyingHost (random.nextFloat());
        // These come after the loop, which would overwrite them. Whatever the random draw gave,
        // the note starts without a slow attack and the output stays up, so render has something
        // to compare.
        qv::host::findParameter (*first, "Attack")->setValueNotifyingHost (0.0f);
        qv::host::findParameter (*first, "Output")->setValueNotifyingHost (0.8f);
        qv::host::findParameter (*first, "Reverse")->setValueNotifyingHost (1.0f);

        // Pointer and size come from two separate calls, which relies on two captures in a row
        // having the same length.
        auto tree = juce::ValueTree::readFromData (pluginState (*first).getData(), pluginState (*first).getSize());
        ASSERT_TRUE (tree.hasType ("Quorvel"));
        tree.setProperty ("guiScaleUI", 1.5, nullptr);
        tree.setProperty ("vaultStereo", false, nullptr);
        tree.setProperty ("vaultBits", 24, nullptr);
        tree.setProperty ("vaultKitScale", 2, nullptr);
        // The ranges nest: the loop (6000 to 18000) lies inside the trims (1500 to 30000), and
        // those lie inside the 36000 frames SetUp wrote.
        juce::ValueTree current ("CurrentSample");
        current.setProperty ("path", tone.getFullPathName(), nullptr);
        current.setProperty ("name", "host tone", nullptr);
        current.setProperty ("rootNote", 57, nullptr);
        current.setProperty ("loopOn", true, nullptr);
        current.setProperty ("loopStart", 6000, nullptr);
        current.setProperty ("loopEnd", 18000, nullptr);
        current.setProperty ("trimStart", 1500.0, nullptr);
        current.setProperty ("trimEnd", 30000.0, nullptr);
        current.setProperty ("fadeInMs", 8.0, nullptr);
        current.setProperty ("fadeOutMs", 25.0, nullptr);
        current.setProperty ("fadeInCurve", 1, nullptr);
        current.setProperty ("fadeOutCurve", 3, nullptr);
        tree.appendChild (current, nullptr);

        first = qv::host::createPlugin();
        ASSERT_NE (first, nullptr);
        setPluginState (*first, streamOf (tree));
    }

    // Members are destroyed in reverse order, so the plug-in goes before the folder that holds its
    // sample.
    qv::test::TempFolder folder;
    juce::File tone;
    std::unique_ptr<juce::AudioPluginInstance> first;
};

TEST_F (HostState, fullRoundTripGivesTheSameInstance)
{
    prepareFirstInstance();
    const auto saved = hostState (*first);
    const auto ours = pluginState (*first);
    const auto savedTree = juce::ValueTree::readFromData (ours.getData(), ours.getSize());
    ASSERT_TRUE (savedTree.getChildWithName ("CurrentSample").isValid());
    EXPECT_EQ ((double) savedTree["guiScaleUI"], 1.5);
    EXPECT_EQ ((int) savedTree["vaultKitScale"], 2);

    auto second = qv::host::createPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto a = qv::host::ownParameters (*first);
    const auto b = qv::host::ownParameters (*second);
    ASSERT_EQ (a.size(), 27);
    ASSERT_EQ (b.size(), 27);
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ (a[i]->getValue(), b[i]->getValue()) << a[i]->getName (100);

    // Byte equality also covers what the parameter loop can't see, such as the sample's properties
    // and the Vault settings.
    EXPECT_EQ (pluginState (*second), ours);

    const auto audioA = render (*first);
    const auto audioB = render (*second);
    // Two silent renders would match each other too, so the sound has to be there first.
    EXPECT_GT (audioA.getMagnitude (0, audioA.getNumSamples()), 1.0e-4f);
    // ASSERT stops at the first difference; EXPECT could report up to 2 * 24576 of them.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audioA.getNumSamples(); ++i)
            ASSERT_EQ (audioA.getSample (c, i), audioB.getSample (c, i)) << "channel " << c << " sample " << i;

    // Captured again after playing, so rendering must not have changed either state.
    EXPECT_EQ (pluginState (*second), pluginState (*first));
}

TEST_F (HostState, missingSampleIsKeptAndALaterEmptyStateUnloads)
{
    auto tree = juce::ValueTree::readFromData (pluginState (*first).getData(), pluginState (*first).getSize());
    juce::ValueTree current ("CurrentSample");
    current.setProperty ("path", folder.file ("vanished.wav").getFullPathName(), nullptr);
    current.setProperty ("name", "vanished", nullptr);
    current.setProperty ("rootNote", 45, nullptr);
    tree.appendChild (current, nullptr);
    // Taken before the edited tree is set; appending to the tree doesn't touch the instance, so
    // this is still the state without a sample.
    const auto empty = pluginState (*first);
    setPluginState (*first, streamOf (tree));

    // No file was ever written at that path. The reference must still come back, or saving a
    // project while a sample is away would lose it.
    const auto restored = pluginState (*first);
    const auto kept = juce::ValueTree::readFromData (restored.getData(), restored.getSize()).getChildWithName ("CurrentSample");
    ASSERT_TRUE (kept.isValid());
    EXPECT_EQ (kept["path"].toString(), folder.file ("vanished.wav").getFullPathName());
    EXPECT_EQ (kept["name"].toString(), "vanished");
    EXPECT_EQ ((int) kept["rootNote"], 45);

    setPluginState (*first, empty);
    EXPECT_EQ (pluginState (*first), empty);
}

TEST_F (HostState, hostileDataLeavesTheInstanceAsItWas)
{
    prepareFirstInstance();
    const auto before = pluginState (*first);

    juce::Random random (5);
    for (int i = 0; i < 40; ++i)
    {
        // The range's end is exclusive, so sizes run from 1 to 2999 bytes. The fixed seed repeats
        // the same junk on every run.
        juce::MemoryBlock junk ((size_t) random.nextInt ({ 1, 3000 }));
        random.fillBitsRandomly (junk.getData(), junk.getSize());
        setPluginState (*first, junk);
    }
    // Cuts of a valid state at 1, 14, 27 and so on, always short of the full length. Their
    // beginnings are genuine, so applying data while still reading it would show in the final
    // comparison.
    for (size_t length = 1; length < before.getSize(); length += 13)
        setPluginState (*first, before.getData(), length);

    // A well-formed stream that only its root type can rule out.
    juce::ValueTree other ("NotQuorvel");
    setPluginState (*first, streamOf (other));

    juce::MemoryOutputStream nested;
    // Hand-written ValueTree stream: the 8 bytes are the type name with its terminating zero, and
    // the next byte is a property count of 0. Each pass then adds one child: 1, 1 is the
    // compressed count 1, followed by the name "a" and no properties. At 5 bytes a level this
    // nests 100000 deep in about 500 KB, which a reader that recurses per level can't follow
    // without running out of stack.
    nested.write ("Quorvel", 8);
    nested.writeByte (0);
    for (int i = 0; i < 100000; ++i)
    {
        nested.writeByte (1);
        nested.writeByte (1);
        nested.write ("a", 2);
        nested.writeByte (0);
    }
    setPluginState (*first, nested.getMemoryBlock());

    EXPECT_EQ (pluginState (*first), before);
}

TEST (HostSteppedParameters, aHostChosenStepSurvivesAStateRoundTrip)
{
    auto first = qv::host::createPlugin();
    ASSERT_NE (first, nullptr);

    // A host picks an integer parameter's values from the step count it was given: the step
    // nearest to a place along the range.
    struct Case
    {
        const char* name;
        double place;
    };
    const Case cases[] = { { "Tune Coarse", 0.65 },
                           { "PB Range", 0.785 },
                           { "Drop Semis", 0.7 },
                           { "Voices", 0.2 },
                           { "9.31 Bits", 0.9 } };
    std::vector<float> chosen;
    for (const auto& c : cases)
    {
        auto* p = qv::host::findParameter (*first, c.name);
        ASSERT_NE (p, nullptr) << c.name;
        // Steps are counted with both ends, so the last index is one less. It is also the divisor
        // below, hence the check above zero.
        const auto lastStep = p->getNumSteps() - 1;
        ASSERT_GT (lastStep, 0) << c.name;
        // With 49 steps, for example, place 0.65 gives 0.65 * 48 = 31.2, rounded to step 31, and
        // the host sends 31 / 48 = 0.6458.
        chosen.push_back ((float) ((double) std::lround (c.place * lastStep) / lastStep));
        p->setValueNotifyingHost (chosen.back());
    }

    const auto saved = hostState (*first);
    auto second = qv::host::createPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto* p = qv::host::findParameter (*second, cases[i].name);
        ASSERT_NE (p, nullptr) << cases[i].name;
        // Compared with the value the host sent, not with the first instance's, so a shift on
        // either side shows. The tolerance allows float rounding only.
        EXPECT_NEAR (p->getValue(), chosen[i], 1.0e-6f) << cases[i].name;
    }
}
