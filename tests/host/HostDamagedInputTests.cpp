// Damaged and hostile input through the built bundle, as a DAW meets it: a saved session with a
// damaged byte in the wrapper's trailer, and float samples of absurd size.
#include "HostFixture.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace qv::host;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** Everything the host heard is a number. */
bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (c, i)))
                return false;
    return true;
}

juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** A chord of two notes, one of them far above the root so the resampling works hard. */
juce::AudioBuffer<float> playChord (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> out (2, blocks * blockSize), buffer (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 96, (juce::uint8) 127), 7);
        }
        if (b == blocks / 2)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * blockSize, buffer, c, 0, blockSize);
    }
    return out;
}
} // namespace

// --- The wrapper's trailer ------------------------------------------------------------------------

/** Every single-bit flip of the trailer's last 23 bytes (the private data's size and the magic)
    and every cut into the trailer: the restore does not crash, what plays is finite, and the
    plug-in's own state, which none of these damages, comes back whole. */
TEST (HostDamagedSession, everyFlipAndCutOfTheTrailerRestoresThePluginsOwnState)
{
    qv::test::TempFolder folder;
    const auto tone = folder.file ("session tone.wav");
    ASSERT_TRUE (qv::test::writeWav (tone, qv::test::makeSine (330.0, rate, 24000, 0.5f), rate));

    auto source = createPlugin (rate, blockSize);
    ASSERT_NE (source, nullptr);
    auto tree = pluginStateTree (*source);
    ASSERT_TRUE (tree.hasType ("Quorvel"));
    juce::ValueTree current ("CurrentSample");
    current.setProperty ("path", tone.getFullPathName(), nullptr);
    current.setProperty ("name", "session tone", nullptr);
    current.setProperty ("rootNote", 55, nullptr);
    tree.appendChild (current, nullptr);
    const auto withSample = streamOf (tree);
    setComponentState (*source, withSample.getData(), withSample.getSize());
    findParameter (*source, "Attack")->setValueNotifyingHost (0.0f);
    findParameter (*source, "Output")->setValueNotifyingHost (0.7f);

    const auto saved = componentState (*source);
    const auto ours = pluginState (*source);
    ASSERT_GT (ours.getSize(), 100u);
    constexpr size_t footerBytes = 23;
    ASSERT_GT (saved.getSize(), ours.getSize() + 8 + footerBytes);

    auto target = createPlugin (rate, blockSize);
    ASSERT_NE (target, nullptr);
    const auto fresh = pluginState (*target);
    ASSERT_NE (fresh, ours);
    target->prepareToPlay (rate, blockSize);

    const auto restore = [&] (const juce::MemoryBlock& damaged, const juce::String& what) {
        setComponentState (*target, fresh.getData(), fresh.getSize());
        setComponentState (*target, damaged.getData(), damaged.getSize());
        EXPECT_TRUE (allFinite (playChord (*target, 4))) << what;
        EXPECT_EQ (pluginState (*target), ours) << what;
    };

    for (size_t byte = saved.getSize() - footerBytes; byte < saved.getSize(); ++byte)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            auto damaged = saved;
            damaged[byte] = (char) (damaged[byte] ^ (1 << bit));
            restore (damaged, "byte " + juce::String ((int) (byte - (saved.getSize() - footerBytes))) + " bit "
                                  + juce::String (bit));
        }
    }

    // Cuts anywhere into the trailer, down to the plug-in's own bytes.
    for (size_t cut = 1; cut <= saved.getSize() - ours.getSize(); ++cut)
        restore (juce::MemoryBlock (saved.getData(), saved.getSize() - cut), "cut " + juce::String ((int) cut));

    target->releaseResources();
}

// --- Samples of absurd size ---------------------------------------------------------------------

/** Float samples far beyond any real level (a square wave of +-3e38, and 1e30) play finite audio at
    the default settings, in STRETCH, with the lofi stage on, and turned up loud and high; the
    level stays within what the kept range can give. */
TEST (HostHugeSamples, playFiniteAudioAtEverySetting)
{
    qv::test::TempFolder folder;

    struct Setting
    {
        const char* label;
        std::vector<std::pair<const char*, float>> values; // parameter name, normalised value
    };
    const Setting settings[] = {
        { "defaults", {} },
        { "stretch", { { "Pitch Mode", 1.0f } } },
        { "lofi", { { "9.31 On", 1.0f } } },
        { "loud and high", { { "Output", 1.0f }, { "Tune Coarse", 1.0f }, { "Voices", 1.0f } } },
        { "loud and high in stretch", { { "Pitch Mode", 1.0f }, { "Output", 1.0f }, { "Tune Coarse", 1.0f } } },
        { "lofi driven hard",
          { { "9.31 On", 1.0f }, { "Drive", 1.0f }, { "9.31 Hard Bits", 1.0f }, { "9.31 Bits", 0.0f }, { "Output", 1.0f } } },
    };

    for (const float size : { 3.0e38f, 1.0e30f })
    {
        std::vector<float> square ((size_t) rate / 2);
        for (size_t i = 0; i < square.size(); ++i)
            square[i] = (i / 50) % 2 == 0 ? size : (size > 1.0e35f ? -size : size * 0.5f);
        const auto file = folder.file ("huge " + juce::String (size) + ".wav");
        const auto bytes = qv::test::wavFile (1, (int) rate, 32, true, (juce::uint32) (square.size() * 4),
                                              square.data(), square.size() * 4);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        for (const auto& setting : settings)
        {
            SCOPED_TRACE (juce::String (size) + ", " + setting.label);
            std::unique_ptr<juce::AudioPluginInstance> plugin;
            {
                const qv::test::ScopedEnvironment autoload ("QUORVEL_AUTOLOAD", file.getFullPathName());
                plugin = createPlugin (rate, blockSize);
            }
            ASSERT_NE (plugin, nullptr);
            for (const auto& [name, value] : setting.values)
            {
                auto* parameter = findParameter (*plugin, name);
                ASSERT_NE (parameter, nullptr) << name;
                parameter->setValueNotifyingHost (value);
            }

            plugin->prepareToPlay (rate, blockSize);
            const auto heard = playChord (*plugin, 40);
            plugin->releaseResources();

            EXPECT_TRUE (allFinite (heard));
            const auto peak = heard.getMagnitude (0, heard.getNumSamples());
            EXPECT_GT (peak, 0.5f) << "the sample did not play";
            EXPECT_LT (peak, 1.0e12f);
        }
    }
}
