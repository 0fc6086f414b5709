/*
 * Drives whole processors block by block and judges the samples they return. Most gain tests run
 * two rigs on the same sample and notes and change one of them, so that the output can be compared
 * with the reference sample by sample, often for exact equality. A Rig is built with its sample,
 * given its parameters, prepared and then run; a parameter set before prepare counts from the
 * first sample, while an output gain set later is reached by a ramp. Voices and ramps carry on
 * from one run to the next, so both rigs must be given the same block lengths.
 */
#include "engine/VoiceEngine.h"
#include "processor/Parameters.h"
#include "ProcessorInternals.h"
#include "processor/QuorvelProcessor.h"

#include "AllocationCounter.h"
#include "AudioMeasure.h"
#include "TestSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Used both for the samples and for prepare, so that note 60 plays them frame for frame, without a
// change of rate.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int rampLength = 960; // floor(48000 * 0.02)

using qv::test::makeConstantSample;
using qv::test::makeSineSample;

// The cast picks the overload with a velocity from 0 to 127; the other one takes a float from 0 to
// 1.
juce::MidiBuffer noteOn (int note, int offset = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), offset);
    return midi;
}

/** A processor driven like a host drives it, on the test thread. */
struct Rig
{
    // The sample goes straight to the engine, without a file or the processor's loading. With root
    // note 60, noteOn (60) plays it at its own pitch. A rig without a sample leaves the engine as
    // the processor made it.
    explicit Rig (std::shared_ptr<qv::SampleData> sample = {}, bool mono = false)
    {
        if (mono)
        {
            // The layout is changed before prepare, as a host does it, so that run() then sizes
            // its buffers from the new channel count.
            auto layout = processor.getBusesLayout();
            layout.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
            EXPECT_TRUE (processor.setBusesLayout (layout));
        }
        if (sample != nullptr)
        {
            qv::test::internals (processor).engine.rootNote.store (60);
            qv::test::internals (processor).engine.setSample (std::move (sample));
        }
    }

    void prepare (double sampleRate = rate, int maxBlock = blockSize)
    {
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    // Takes the value in the parameter's own units and converts it to the 0 to 1 that the host
    // side uses. The id must belong to the parameter tree.
    void set (const char* id, float value)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** What a broken host or state could leave in the parameter's value. */
    void setRaw (const char* id, float value) { processor.getParameterTree().getRawParameterValue (id)->store (value); }

    // Needs prepare() first. The midi is taken by value because processBlock wants a buffer it may
    // change, so a caller can hand the same notes to two rigs.
    juce::AudioBuffer<float> run (int numSamples, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), numSamples);
        buffer.clear();
        processor.processBlock (buffer, midi);
        return buffer;
    }

    qv::QuorvelProcessor processor;
};

// Leaves the output gain alone, so that a test can choose its own. Call it before prepare, so that
// the first block already runs with these values.
void everyLofiStageOn (Rig& rig)
{
    rig.set (qv::ParamIds::drive, 80.0f);
    rig.set (qv::ParamIds::lofiOn, 1.0f);
    rig.set (qv::ParamIds::lofiBits, 6.0f);
    rig.set (qv::ParamIds::lofiRate, 9000.0f);
    rig.set (qv::ParamIds::lofiMix, 75.0f);
    rig.set (qv::ParamIds::filterHP, 120.0f);
    rig.set (qv::ParamIds::filterLP, 6000.0f);
}

/** out[i] / ref[i] must follow expectedGain(i); checked in channel 0. */
template <typename Expected>
void expectGainCurve (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& ref, Expected expectedGain)
{
    // The reference must stay clear of zero for the division, which is why the callers play a
    // constant and not a sine. A failed ASSERT leaves this helper but not the test that called it.
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        ASSERT_GT (std::abs (ref.getSample (0, i)), 0.1f) << i;
        ASSERT_NEAR ((double) out.getSample (0, i) / ref.getSample (0, i), expectedGain (i), 1.0e-4) << "sample " << i;
    }
}
} // namespace

TEST (AudioCallback, acceptsMonoAndStereoOutputsOnly)
{
    qv::QuorvelProcessor processor;
    auto layout = processor.getBusesLayout();
    const std::pair<juce::AudioChannelSet, bool> cases[] = {
        { juce::AudioChannelSet::mono(), true },          { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::disabled(), false },     { juce::AudioChannelSet::createLCR(), false },
        { juce::AudioChannelSet::quadraphonic(), false }, { juce::AudioChannelSet::create5point1(), false },
    };
    // One layout is reused and its output set replaced each time. The processor is asked about the
    // layout but never switched to it.
    for (const auto& [set, supported] : cases)
    {
        layout.getChannelSet (false, 0) = set;
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), supported) << set.getDescription();
    }
}

TEST (AudioCallback, firstBlockAfterPrepareIsAtTheTargetGain)
{
    Rig reference (makeConstantSample (2 * (int) rate, 0.5f, rate));
    Rig quiet (makeConstantSample (2 * (int) rate, 0.5f, rate));
    // Set before prepare: if the gain ramped from 0 dB instead, the early samples would come out
    // louder than the reference times the gain.
    quiet.set (qv::ParamIds::outputGain, -12.0f);
    reference.prepare();
    quiet.prepare();

    const float gain = qv::decibelsToGain (-12.0f);
    const auto ref = reference.run (blockSize, noteOn (60));
    const auto out = quiet.run (blockSize, noteOn (60));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (out.getSample (c, i), ref.getSample (c, i) * gain) << i;
    // Two silent outputs would pass the comparison above, so the reference must be heard too.
    EXPECT_GT (qv::test::peak (ref.getReadPointer (0), blockSize), 0.4f);
}

TEST (AudioCallback, gainChangeRampsOverTwentyMillisecondsFromTheValueReached)
{
    Rig reference (makeConstantSample (2 * (int) rate, 0.5f, rate));
    Rig ramped (makeConstantSample (2 * (int) rate, 0.5f, rate));
    reference.prepare();
    ramped.prepare();
    reference.run (blockSize, noteOn (60));
    ramped.run (blockSize, noteOn (60));
    // With the first block this makes 2048 samples, far more than the 48 of the attack, so the
    // reference is steady when the ratios are taken. The sample has 96,000 frames and doesn't run
    // out during the test.
    for (int i = 0; i < 3; ++i) // past the 1 ms attack
    {
        reference.run (blockSize);
        ramped.run (blockSize);
    }

    // The factor is about 0.063. After 300 of 960 samples the gain has come to 1 - 0.937 x 0.3125,
    // about 0.707, and the second ramp must start there, neither at 1 nor at 0.063.
    const double down = qv::decibelsToGain (-24.0f);
    ramped.set (qv::ParamIds::outputGain, -24.0f);
    const auto ref1 = reference.run (300);
    const auto out1 = ramped.run (300);
    // The count is i + 1 because the first sample of the block already carries one step of the
    // ramp.
    expectGainCurve (out1, ref1, [&] (int i) { return 1.0 + (down - 1.0) * (i + 1) / rampLength; });

    // A new target during the ramp starts a fresh 20 ms ramp from where the gain got to.
    const double reached = 1.0 + (down - 1.0) * 300.0 / rampLength;
    const float upGain = qv::decibelsToGain (6.0f);
    const double up = upGain;
    ramped.set (qv::ParamIds::outputGain, 6.0f);
    const auto ref2 = reference.run (1200);
    const auto out2 = ramped.run (1200);
    // At i = 959 the fraction is 960 / 960, so the gain is the target itself; one sample earlier
    // it is still about 0.0013 short of it.
    expectGainCurve (out2, ref2,
                     [&] (int i) { return i < rampLength ? reached + (up - reached) * (i + 1) / rampLength : up; });

    // The ramp lands exactly on its last sample and not one sample earlier.
    EXPECT_NE (out2.getSample (0, rampLength - 2), ref2.getSample (0, rampLength - 2) * upGain);
    // expectGainCurve allows a small error and reads channel 0 only. From the ramp's last sample
    // on, both channels must be the exact product, which shows that no rounding error of the ramp
    // stays behind.
    for (int i = rampLength - 1; i < 1200; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (out2.getSample (c, i), ref2.getSample (c, i) * upGain) << i;
}

TEST (AudioCallback, prepareDuringARampJumpsToTheTarget)
{
    Rig reference (makeConstantSample (2 * (int) rate, 0.5f, rate));
    Rig ramped (makeConstantSample (2 * (int) rate, 0.5f, rate));
    reference.prepare();
    ramped.prepare();
    // The reference doesn't play this note. The outputs can only match later if the second prepare
    // also ends the voice started here.
    ramped.run (blockSize, noteOn (60));
    ramped.set (qv::ParamIds::outputGain, -6.0f);
    // After 100 of 960 samples the gain is at about 0.95, still far from its target of about 0.5.
    ramped.run (100); // ramp under way

    // Had the ramp gone on after this, the first samples would be nearly twice as loud as the
    // reference times the gain.
    reference.prepare();
    ramped.prepare();
    const auto ref = reference.run (blockSize, noteOn (60));
    const auto out = ramped.run (blockSize, noteOn (60));
    const float gain = qv::decibelsToGain (-6.0f);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (out.getSample (0, i), ref.getSample (0, i) * gain) << i;
}

TEST (AudioCallback, silenceInGivesExactZerosWithEveryStageOn)
{
    Rig rig;
    everyLofiStageOn (rig);
    // A boost, so that any residue left by an earlier stage would be made larger and not hidden.
    rig.set (qv::ParamIds::outputGain, 12.0f);
    rig.prepare();

    juce::MidiBuffer midi = noteOn (60); // no sample: nothing to play
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.7f); // whatever the host left in the buffer
        // The buffer is refilled with 0.7 before each block, so the processor has to overwrite it;
        // adding to it or leaving it untouched would fail.
        rig.processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (c, i), 0.0f) << "block " << block << " sample " << i;
        // The note is sent in the first block only; the following ones run without any events.
        midi.clear();
    }
}

TEST (AudioCallback, monoOutputPlaysTheSample)
{
    Rig rig (makeSineSample (440.0, (int) rate, 0.5f, rate), true);
    everyLofiStageOn (rig);
    // The bit and rate values stay set but their stage is off, and the drive is at zero. What
    // remains are the limits at 120 and 6000 Hz, and a 440 Hz tone lies well between them.
    rig.set (qv::ParamIds::lofiOn, 0.0f);
    rig.set (qv::ParamIds::drive, 0.0f);
    rig.prepare();
    ASSERT_EQ (rig.processor.getTotalNumOutputChannels(), 1);

    juce::AudioBuffer<float> played (1, 8 * blockSize);
    for (int block = 0; block < 8; ++block)
    {
        const auto out = rig.run (blockSize, block == 0 ? noteOn (60) : juce::MidiBuffer {});
        ASSERT_EQ (out.getNumChannels(), 1);
        played.copyFrom (0, block * blockSize, out, 0, 0, blockSize);
    }
    // Skips the attack and the settling of the filters. The 3072 frames left hold about 28 periods
    // of the tone, enough for a steady rms.
    const int skip = 1024;
    const auto* steady = played.getReadPointer (0) + skip;
    const int length = played.getNumSamples() - skip;
    EXPECT_NEAR (qv::test::dominantFrequency (steady, length, rate), 440.0, 1.0);
    // A sine of amplitude 0.5 has an rms of about 0.354. Two equal channels summed into one would
    // give 0.707, so the narrow tolerance also shows that the level is kept.
    EXPECT_NEAR (qv::test::rms (steady, length), 0.5 / std::sqrt (2.0), 0.02);
}

TEST (AudioCallback, nonFiniteParameterValuesNeverReachTheOutput)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (const float bad : { nan, inf, -inf })
    {
        Rig reference (makeSineSample (220.0, (int) rate, 0.5f, rate));
        Rig broken (makeSineSample (220.0, (int) rate, 0.5f, rate));
        reference.prepare();
        // Written straight into the stored value, past the conversion in set(), which is meant for
        // finite numbers. It is done before prepare, so that both prepare and the blocks meet the
        // bad values.
        broken.setRaw (qv::ParamIds::outputGain, bad);
        broken.setRaw (qv::ParamIds::drive, bad);
        broken.setRaw (qv::ParamIds::filterHP, bad);
        broken.setRaw (qv::ParamIds::filterLP, bad);
        broken.setRaw (qv::ParamIds::lofiMix, bad);
        broken.prepare();

        for (int block = 0; block < 4; ++block)
        {
            const auto midi = block == 0 ? noteOn (60) : juce::MidiBuffer {};
            const auto ref = reference.run (blockSize, midi);
            const auto out = broken.run (blockSize, midi);
            // NaN equals nothing, not even itself, so one in the output fails here. Equality with
            // the untouched rig also asks for more than finite output: the bad values must change
            // nothing.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (out.getSample (c, i), ref.getSample (c, i)) << bad << " block " << block << " sample " << i;
        }
    }
}

TEST (AudioCallback, noAllocationAcrossAThousandBlocks)
{
    Rig rig (makeSineSample (330.0, 2 * (int) rate, 0.5f, rate));
    everyLofiStageOn (rig);
    rig.prepare();

    // Everything the host would own is made before counting starts.
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Note 60 is released by the third phrase, while 67 and 72 sound until the fourth ends them.
    // The phrases thus cover starts, overlaps, a pitch bend, a release and a stop of everything.
    std::vector<juce::MidiBuffer> phrases (4);
    phrases[0].addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    phrases[0].addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 200);
    phrases[1].addEvent (juce::MidiMessage::pitchWheel (1, 12000), 64);
    phrases[2].addEvent (juce::MidiMessage::noteOff (1, 60), 5);
    phrases[2].addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 127), 300);
    phrases[3].addEvent (juce::MidiMessage::allNotesOff (1), 0);
    // The pointers are fetched here so that the loop only stores into atomics, with no lookup by
    // id and no listener called inside the count.
    auto* gain = rig.processor.getParameterTree().getRawParameterValue (qv::ParamIds::outputGain);
    auto* lofiOn = rig.processor.getParameterTree().getRawParameterValue (qv::ParamIds::lofiOn);
    juce::MidiBuffer none;

    float peak = 0.0f;
    int64_t allocations = 0;
    {
        const qv::test::AllocationScope scope;
        // 1000 blocks are 512,000 frames, more than five times the sample's length, but the
        // phrases come round every 40 blocks and start new notes.
        for (int block = 0; block < 1000; ++block)
        {
            // The gain changes every 50 blocks, which starts a ramp each time, and the lofi switch
            // every 250, so the count covers the changes as well as the steady state.
            if (block % 50 == 0)
                gain->store (block % 100 == 0 ? -12.0f : 3.0f);
            if (block % 250 == 0)
                lofiOn->store (block % 500 == 0 ? 1.0f : 0.0f);
            // Blocks 0 to 3 of each 40 get a phrase, the other 36 the empty buffer. It is a
            // reference, so no MidiBuffer is copied while allocations are counted.
            auto& midi = block % 40 < 4 ? phrases[(size_t) (block % 40)] : none;
            buffer.clear();
            rig.processor.processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, blockSize));
        }
        // Read while the scope is still alive and compared after it, so that whatever the test
        // macros allocate isn't counted.
        allocations = scope.allocations();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (peak, 0.05f); // it did play
}
