#pragma once

#include "VaultTestHelpers.h"
#include "ProcessorInternals.h"

#include "AudioMeasure.h"
#include "engine/VoiceEngine.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv::test
{
/** A processor prepared at 48 kHz with its own Vault folder. */
struct ProcessorFixture
{
    ProcessorFixture()
    {
        processor = std::make_unique<QuorvelProcessor>();
        processor->prepareToPlay (48000.0, 512);
    }

    void setSampleName (const juce::String& name)
    {
        const juce::ScopedLock lock (qv::test::internals (*processor).stateLock);
        qv::test::internals (*processor).sampleName = name;
    }

    /** Runs blocks through the processor (silence unless a note plays). */
    void process (int blocks, int blockSize = 512)
    {
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
            processor->processBlock (buffer, midi);
    }

    /** Gives the engine a 440 Hz sine at its root, so that what is played can be told apart. */
    void loadSine()
    {
        auto sample = std::make_shared<SampleData>();
        sample->buffer = makeSine (440.0, 48000.0, 48000, 0.5f, 1);
        sample->sampleRate = 48000.0;
        sample->name = "Sine";
        qv::test::internals (*processor).engine.rootNote.store (69);
        qv::test::internals (*processor).engine.setSample (sample);
    }

    /** Plays the note from the first block on and returns what the host received. */
    juce::AudioBuffer<float> playNote (int blocks)
    {
        juce::AudioBuffer<float> received (2, blocks * 512);
        juce::AudioBuffer<float> block (2, 512);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 100);
            processor->processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                received.copyFrom (c, b * 512, block, c, 0, 512);
        }
        return received;
    }

    /** What the timer does, until the Vault IO thread has filed what it was given and the result
        is announced. */
    void finalise()
    {
        processor->finaliseTake();
        qv::test::internals (*processor).takeFinaliser.waitUntilDone();
        processor->finaliseTake();
    }

    /** Records ten blocks, stops and lets two more blocks end the take. */
    void recordShortTake()
    {
        ASSERT_EQ (processor->startVaultTake(), "");
        process (10);
        processor->requestVaultStop();
        process (2);
        ASSERT_EQ (processor->takeSnapshot().vaultState, VaultRecorder::finished);
    }

    ScopedVaultFolder vault;
    std::unique_ptr<QuorvelProcessor> processor;
};

/** True when a name in the Vault folder is hidden from the take list. */
inline bool isHiddenName (const juce::String& name)
{
    return name.startsWith (".") || name.containsIgnoreCase (".tmp");
}

/** Counts frames of a take that differ from what was received times the take's fades (the file's
    24-bit steps allowed). */
inline int countWrongFrames (const WavContents& take, const juce::AudioBuffer<float>& received, int end, int ramp)
{
    int wrong = 0;
    for (int p = 0; p < end; ++p)
    {
        double g = p < ramp ? (p + 1) / (double) ramp : 1.0;
        if (end - p < ramp)
            g *= (end - p) / (double) ramp;
        for (int c = 0; c < 2; ++c)
            if (std::abs (take.audio.getSample (c, p) - g * received.getSample (c, p)) > 4.0 / (1 << 23))
                ++wrong;
    }
    return wrong;
}
} // namespace qv::test
