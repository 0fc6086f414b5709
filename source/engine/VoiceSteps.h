#pragma once

// The steps of a voice's render that do not touch the cascade's output: shared by the
// one-voice-at-a-time render and the batched one, which must take them in the same order.
#include "engine/EngineVoice.h"
#include "engine/Units.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace qv::voicesteps
{
inline constexpr double maxRate = 64.0;
inline constexpr float stealFadeStep = 1.0f / (float) EngineVoice::stealFadeSamples;

/** The voice's sample as the render reads it. */
struct SourceView
{
    double sampleRate;
    int last; // last frame
    bool stereo;
    const float* channel0;
    const float* channel1; // channel0 again for a mono sample
    bool hasLoop;
    int loopWrapAt;
    double loopLength;
};

inline SourceView viewOf (const SampleData& source) noexcept
{
    const int last = source.buffer.getNumSamples() - 1;
    const bool stereo = source.buffer.getNumChannels() > 1;
    const float* channel0 = source.buffer.getReadPointer (0);
    return { source.sampleRate,
             last,
             stereo,
             channel0,
             stereo ? source.buffer.getReadPointer (1) : channel0,
             source.hasLoop,
             juce::jmin (last, (int) source.loopEnd),
             (double) source.loopEnd - (double) source.loopStart };
}

/** 2^(semitones / 12) of glide plus drop, recomputed only when they move. */
struct PitchFactor
{
    double semis;
    double factor;
};

inline PitchFactor pitchFactorOf (const EngineVoice& v) noexcept
{
    const double semis = v.drop.offset + v.glide.semis;
    return { semis, semitonesToRatio (semis) };
}

/** Designs the cascade for the rate at the block's start; stretching, the source plays at its own
    rate and the shifter takes the pitch. */
inline void preparePitchForBlock (EngineVoice& v, const SourceView& source, float firstRatio) noexcept
{
    if (v.stretch)
    {
        v.antiAlias.design (v.baseRatio, source.sampleRate);
        v.shifter.setRatio (
            (float) semitonesToRatio (12.0 * std::log2 ((double) firstRatio) + v.drop.offset + v.glide.semis));
    }
    else
    {
        const double rate0 = juce::jmin (
            (double) firstRatio * semitonesToRatio (v.glide.semis + v.drop.offset) * v.baseRatio, maxRate);
        v.antiAlias.design (rate0, source.sampleRate);
    }
}

/** Wraps the read position back by the loop's length once it reaches the loop's end; the cascade
    then runs again from shortly before the new position, from cleared states, so it has settled.
    Returns whether it wrapped: the caller clears the states. */
inline bool wrapAtLoopEnd (EngineVoice& v, const SourceView& source) noexcept
{
    if (! (source.hasLoop && v.position >= source.loopWrapAt))
        return false;
    v.position = juce::jmax (v.position - source.loopLength, 0.0);
    v.filtered.next = juce::jmax ((int) v.position - 96, 0);
    return true;
}

/** Whether the voice still plays at a read position at or past the last frame: a repitched voice
    ends there, a stretched one plays out the shifter's tail first. */
inline bool playsOnPastEnd (EngineVoice& v) noexcept
{
    if (! v.stretch)
        return false;
    if (v.tailRemaining == -1)
        v.tailRemaining = 3 * v.shifter.getBaseDelay();
    return --v.tailRemaining >= 1;
}

/** Envelope, velocity and steal fade of the next sample; false once the voice has faded out. */
inline bool nextGain (EngineVoice& v, float& gain) noexcept
{
    const float env = v.envelope.getNextSample();
    if (! v.envelope.isActive())
        return false;
    gain = env * v.velocityGain;

    if (v.stolen)
    {
        v.stealGain -= stealFadeStep;
        if (v.stealGain <= 0.0f)
            return false;
        gain *= v.stealGain;
    }
    return true;
}

inline void advanceGlide (EngineVoice::Glide& glide) noexcept
{
    if (glide.step == 0.0)
        return;
    glide.semis += glide.step;
    if ((glide.step > 0.0 && glide.semis >= glide.target) || (glide.step < 0.0 && glide.semis <= glide.target))
    {
        glide.semis = glide.target;
        glide.step = 0.0;
    }
}

inline void advanceDrop (EngineVoice::PitchDrop& drop) noexcept
{
    if (drop.step == 0.0)
        return;
    drop.offset += drop.step;
    if (drop.offset <= -drop.depth)
    {
        drop.offset = -drop.depth;
        drop.step = 0.0;
    }
}

/** Moves the read position on by one output sample: the source's own rate when stretching, else
    the note's playback rate, capped. */
inline void advancePosition (EngineVoice& v, PitchFactor& pitch, float ratio) noexcept
{
    if (v.stretch)
    {
        v.position += v.baseRatio;
        return;
    }
    if (const double semis = v.drop.offset + v.glide.semis; semis != pitch.semis)
    {
        pitch.semis = semis;
        pitch.factor = semitonesToRatio (semis);
    }
    v.position += juce::jmin ((double) ratio * pitch.factor * v.baseRatio, maxRate);
}
} // namespace qv::voicesteps
