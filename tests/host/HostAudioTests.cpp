// What a DAW hears from the built bundle: a sample loaded at start-up and played from MIDI comes
// out at its pitch and level, and the output gain and the lofi switch change what arrives.
#include "AudioMeasure.h"
#include "HostFixture.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include <cmath>
#include <limits>
#include <set>

using namespace qv::host;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

using qv::test::rms;
using qv::test::zeroCrossingFrequency;

/** A plug-in instance that loaded a 440 Hz sine at construction, through QUORVEL_AUTOLOAD. */
class LoadedPlugin
{
public:
    LoadedPlugin()
    {
        const auto wav = folder.file ("hosttone.wav");
        EXPECT_TRUE (qv::test::writeWav (wav, qv::test::makeSine (440.0, rate, (int) (2 * rate), 0.5f), rate));
        {
            const qv::test::ScopedEnvironment autoload ("QUORVEL_AUTOLOAD", wav.getFullPathName());
            plugin = createPlugin (rate, blockSize);
        }
        if (plugin != nullptr)
            plugin->prepareToPlay (rate, blockSize);
    }

    ~LoadedPlugin()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    /** Plays one note for `seconds` and returns the host's channel `channel`. */
    juce::AudioBuffer<float> play (int note, double seconds)
    {
        return playNote (*plugin, note, (int) std::ceil (seconds * rate / blockSize), blockSize);
    }

    struct PhraseOutput
    {
        bool finite = true;
        float peak = 0.0f;
    };

    /** Two overlapping notes with a bend between them, then their release: glide, drop and the
        envelope all move. */
    PhraseOutput playPhrase()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        PhraseOutput result;
        // 24 blocks are 12288 frames, 256 ms. The second note comes in about 45 ms after the
        // first, and both are let go from 128 ms on.
        for (int b = 0; b < 24; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
            if (b == 4)
                midi.addEvent (juce::MidiMessage::noteOn (1, 76, (juce::uint8) 60), 100);
            // The wheel rests at 8192, so 12000 bends up by a little under half of the bend range.
            if (b == 8)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0);
            if (b == 12)
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, 76), 0);
                midi.addEvent (juce::MidiMessage::noteOff (1, 69), 10);
            }
            if (b == 23)
                midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const float v = buffer.getSample (c, i);
                    // Once false it stays false, so one bad sample anywhere in the phrase is
                    // enough to fail it.
                    result.finite = result.finite && std::isfinite (v);
                    // A NaN sample compares false and leaves the peak as it was, so the peak alone
                    // would not reveal it; the finite flag does.
                    result.peak = std::max (result.peak, std::abs (v));
                }
            }
        }
        return result;
    }

    // The value is normalised, 0 to 1 over the parameter's range. A wrong name fails the test, but
    // ASSERT leaves only this helper, so the caller carries on with the parameter unchanged.
    void setParameter (const char* name, float normalised)
    {
        auto* p = findParameter (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (normalised);
    }

    // Declared before the plug-in, so it is destroyed after it and the folder object outlives the
    // instance that loaded the WAV from it.
    qv::test::TempFolder folder;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// The steady part of a note: after the attack and any gain ramp, before its end.
constexpr int steadyStart = 4800, steadyLength = 24000;
} // namespace

TEST (HostAudio, loadedSamplePlaysAtItsPitchAndLevel)
{
    LoadedPlugin host;
    ASSERT_NE (host.plugin, nullptr);

    // Note 69 (A3) is the sine's own pitch; an octave up doubles it.
    const std::pair<int, double> cases[] = { { 69, 440.0 }, { 81, 880.0 }, { 57, 220.0 } };
    for (const auto& [note, hz] : cases)
    {
        const auto out = host.play (note, 0.7);
        for (int c = 0; c < 2; ++c)
        {
            const float* steady = out.getReadPointer (c) + steadyStart;
            EXPECT_NEAR (zeroCrossingFrequency (steady, 0, steadyLength, rate), hz, hz * 0.003) << "note " << note;
            EXPECT_NEAR (rms (steady, steadyLength), 0.5 / std::sqrt (2.0), 0.02) << "note " << note;
        }
    }
}

TEST (HostAudio, outputGainScalesWhatTheHostReceives)
{
    LoadedPlugin host;
    ASSERT_NE (host.plugin, nullptr);
    const auto before = host.play (69, 0.7);
    host.setParameter ("Output", 12.0f / 36.0f); // -12 dB on the -24..12 range
    const auto after = host.play (69, 0.7);

    const double change = 20.0
                          * std::log10 (rms (after.getReadPointer (0) + steadyStart, steadyLength)
                                        / rms (before.getReadPointer (0) + steadyStart, steadyLength));
    EXPECT_NEAR (change, -12.0, 0.1);
}

TEST (HostAudio, lofiSwitchCrushesTheOutput)
{
    LoadedPlugin host;
    ASSERT_NE (host.plugin, nullptr);
    host.setParameter ("9.31 Bits", 0.0f); // 4 bits
    const auto off = host.play (69, 0.7);
    host.setParameter ("9.31 On", 1.0f);
    const auto on = host.play (69, 0.7);

    const auto distinctLevels = [] (const juce::AudioBuffer<float>& b) {
        std::set<float> levels;
        for (int i = steadyStart; i < steadyStart + steadyLength; ++i)
            levels.insert (b.getSample (0, i));
        return levels.size();
    };
    EXPECT_GT (distinctLevels (off), 1000u);
    EXPECT_LE (distinctLevels (on), 17u); // 4-bit mu-law: 8 steps per polarity and zero
    EXPECT_NEAR (rms (on.getReadPointer (0) + steadyStart, steadyLength), 0.5 / std::sqrt (2.0), 0.1);
}

TEST (HostAudio, notANumberOrInfinityInAnyParameterKeepsTheOutputFinite)
{
    LoadedPlugin host;
    ASSERT_NE (host.plugin, nullptr);
    // Everything that can be heard is engaged, so every parameter reaches the output.
    host.setParameter ("Glide Mode", 1.0f); // Always
    host.setParameter ("Drop On", 1.0f);
    host.setParameter ("9.31 On", 1.0f);
    host.setParameter ("Drive", 0.3f);
    host.setParameter ("Filter HP", 0.2f);
    host.setParameter ("Filter LP", 0.8f);

    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };
    for (const float pitchMode : { 0.0f, 1.0f })
    {
        host.setParameter ("Pitch Mode", pitchMode);
        for (auto* parameter : ownParameters (*host.plugin))
        {
            const float before = parameter->getValue();
            for (const float bad : badValues)
            {
                parameter->setValueNotifyingHost (bad);
                const auto out = host.playPhrase();
                EXPECT_TRUE (out.finite) << parameter->getName (100) << " = " << bad << ", pitch mode " << pitchMode;
                EXPECT_GT (out.peak, 0.01f) << parameter->getName (100) << " = " << bad << " still plays";
            }
            parameter->setValueNotifyingHost (before);
        }
    }

    for (auto* parameter : ownParameters (*host.plugin))
        parameter->setValueNotifyingHost (badValues[0]);
    const auto out = host.playPhrase();
    EXPECT_TRUE (out.finite) << "every parameter NaN at once";
    EXPECT_GT (out.peak, 0.1f) << "every parameter NaN at once plays at its defaults";
}

TEST (HostAudio, aNoteOffInABlockOfNoSamplesEndsTheNote)
{
    // JUCE's VST3 wrapper passes a block of no samples, with its events, on to the plug-in.
    LoadedPlugin host;
    ASSERT_NE (host.plugin, nullptr);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // The events are taken by value and cleared after the first block, so they are delivered once
    // and the caller's buffer stays as it was.
    const auto playBlocks = [&] (int count, juce::MidiBuffer midi) {
        float loudest = 0.0f;
        for (int b = 0; b < count; ++b)
        {
            buffer.clear();
            host.plugin->processBlock (buffer, midi);
            midi.clear();
            loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, blockSize));
        }
        return loudest;
    };

    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
    EXPECT_GT (playBlocks (10, noteOn), 0.4f);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer noteOff;
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
    host.plugin->processBlock (empty, noteOff);

    // The default 200 ms release, then silence.
    playBlocks ((int) (0.3 * rate / blockSize), {});
    // Only about half a second has passed since the note began and the sample lasts two, so this
    // silence can come only from the note-off, not from the sample running out.
    EXPECT_EQ (playBlocks (10, {}), 0.0f);
}
