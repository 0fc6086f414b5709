#include "processor/QuorvelProcessor.h"

#include "engine/Units.h"
#include "processor/AudioParts.h"
#include "processor/Parameters.h"

#include <cmath>

namespace qv
{
namespace
{
constexpr double outputGainRampSeconds = 0.02;

/** The linear gain of the "outputGain" parameter. A NaN or infinity from a broken host or state
    plays at the default 0 dB instead of reaching the output. */
float outputGainOf (const std::atomic<float>* decibelsValue) noexcept
{
    const float decibels = decibelsValue != nullptr ? decibelsValue->load (std::memory_order_relaxed) : 0.0f;
    return decibelsToGain (std::isfinite (decibels) ? decibels : 0.0f);
}
} // namespace

// Host's prepare call, never at the same time as processBlock.
void QuorvelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    {
        // The message thread starts and hands over takes under stateLock.
        const juce::ScopedLock lock (stateLock);
        vault.prepare (sampleRate, makeTokenBaseName());
    }

    audio.engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    audio.lofi.prepare (sampleRate, (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock),
                        juce::jmax (1, getTotalNumOutputChannels()));

    // The first block after a prepare plays at the final gain: no fade-in.
    audio.outputGainSmoother.reset ((int) std::floor (sampleRate * outputGainRampSeconds));
    audio.outputGainSmoother.setCurrentAndTargetValue (outputGainOf (audio.params.of<ParamIds::outputGain>()));
}

// Host's audio thread. No lock of ours, no allocation: the snapshots are plain structs.
void QuorvelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;

    // Parameter changes reach the engine at block starts only, never in the middle of a block.
    applyEngineSettings();
    audio.engine.renderNextBlock (buffer, midiMessages);
    audio.lofi.process (buffer, makeLofiSettings());

    // A changed target starts a new ramp from the value reached; every channel of a frame gets
    // the same factor.
    audio.outputGainSmoother.setTargetValue (outputGainOf (audio.params.of<ParamIds::outputGain>()));
    audio.outputGainSmoother.applyGain (buffer, buffer.getNumSamples());

    // A take holds exactly what the host receives.
    vault.recordBlock (buffer);
}
} // namespace qv
