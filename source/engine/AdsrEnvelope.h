#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qv
{
/** A voice's amplitude envelope: juce::ADSR's stages and arithmetic to the bit, with the stage and
    level open to the render, so that it fills whole runs of samples at once (a constant sustain,
    a linear attack, decay or release) instead of taking every sample through a switch. Plain
    data. Audio thread. */
class AdsrEnvelope
{
public:
    using Parameters = juce::ADSR::Parameters;

    /** juce::ADSR's defaults: 0.1 s, 0.1 s, 1.0, 0.1 s at 44.1 kHz. */
    AdsrEnvelope() noexcept { recalculateRates(); }

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    /** Takes the parameters and recomputes the rates (call setSampleRate first). */
    void setParameters (const Parameters& newParameters) noexcept;

    /** Silences the envelope: idle at level 0. */
    void reset() noexcept
    {
        level = 0.0f;
        stage = Stage::idle;
    }

    /** The attack from the current level, or the decay from 1, or the sustain level, as the rates
        allow. */
    void noteOn() noexcept;

    /** The release from the current level; silence at once without a release time. */
    void noteOff() noexcept;

    bool isActive() const noexcept { return stage != Stage::idle; }

    /** The next sample's level. */
    float getNextSample() noexcept;

    /** The levels of up to `count` samples, as getNextSample() would give them one by one, into
        `levels`. Returns how many samples it filled: fewer than `count` when the envelope went
        idle, on the sample after the last one filled. */
    int fill (float* levels, int count) noexcept;

private:
    enum class Stage
    {
        idle,
        attack,
        decay,
        sustain,
        release
    };

    void recalculateRates() noexcept;
    void goToNextStage() noexcept;
    int fillAttack (float* levels, int count) noexcept;
    int fillDecay (float* levels, int count) noexcept;
    int fillRelease (float* levels, int count) noexcept;

    Stage stage = Stage::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float level = 0.0f;
    float attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
} // namespace qv
