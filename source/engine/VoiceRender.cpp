#include "engine/VoiceRender.h"

#include "engine/CubicInterpolation.h"
#include "engine/Units.h"

#include <cmath>

namespace qv
{
namespace
{
constexpr double maxRate = 64.0;
constexpr float stealFadeStep = 1.0f / (float) EngineVoice::stealFadeSamples;

/** The voice's sample as the render reads it. */
struct SourceView
{
    double sampleRate;
    int last;                  // last frame
    bool stereo;
    const float* channel0;
    const float* channel1;     // channel0 again for a mono sample
    bool hasLoop;
    int loopWrapAt;
    double loopLength;
};

SourceView viewOf (const SampleData& source) noexcept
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

/** Left and right of one output sample of the voice, before its gain. */
struct Frame
{
    float left = 0.0f;
    float right = 0.0f;
};

/** 2^(semitones / 12) of glide plus drop, recomputed only when they move. */
struct PitchFactor
{
    double semis;
    double factor;
};

PitchFactor pitchFactorOf (const EngineVoice& v) noexcept
{
    const double semis = v.drop.offset + v.glide.semis;
    return { semis, semitonesToRatio (semis) };
}

/** Designs the cascade for the rate at the block's start; stretching, the source plays at its own
    rate and the shifter takes the pitch. */
void preparePitchForBlock (EngineVoice& v, const SourceView& source, float firstRatio) noexcept
{
    if (v.stretch)
    {
        v.antiAlias.design (v.baseRatio, source.sampleRate);
        v.shifter.setRatio ((float) semitonesToRatio (12.0 * std::log2 ((double) firstRatio) + v.drop.offset + v.glide.semis));
    }
    else
    {
        const double rate0 = juce::jmin ((double) firstRatio * semitonesToRatio (v.glide.semis + v.drop.offset) * v.baseRatio, maxRate);
        v.antiAlias.design (rate0, source.sampleRate);
    }
}

void wrapAtLoopEnd (EngineVoice& v, const SourceView& source) noexcept
{
    if (! (source.hasLoop && v.position >= source.loopWrapAt))
        return;
    v.position = juce::jmax (v.position - source.loopLength, 0.0);
    // The cascade runs again from shortly before the new position so it has settled.
    v.antiAlias.clearStates();
    v.filtered.next = juce::jmax ((int) v.position - 96, 0);
}

/** Whether the voice still plays at a read position at or past the last frame: a repitched voice
    ends there, a stretched one plays out the shifter's tail first. */
bool playsOnPastEnd (EngineVoice& v) noexcept
{
    if (! v.stretch)
        return false;
    if (v.tailRemaining == -1)
        v.tailRemaining = 3 * v.shifter.getBaseDelay();
    return --v.tailRemaining >= 1;
}

/** Envelope, velocity and steal fade of the next sample; false once the voice has faded out. */
bool nextGain (EngineVoice& v, float& gain) noexcept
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

/** Passes every source frame from the next unfiltered one up to frame `upTo` through the cascade. */
void filterUpTo (EngineVoice& v, const SourceView& source, int upTo) noexcept
{
    auto& filtered = v.filtered;
    for (int k = filtered.next; k <= upTo; ++k)
    {
        const int frame = juce::jmin (k, source.last);
        const auto y = (float) v.antiAlias.process (0, source.channel0[frame]);
        filtered.ring[0][(size_t) (k & 3)] = y;
        filtered.ring[1][(size_t) (k & 3)] = source.stereo ? (float) v.antiAlias.process (1, source.channel1[frame]) : y;
    }
    filtered.next = juce::jmax (filtered.next, upTo + 1);
}

float interpolateRing (const std::array<float, 4>& ring, int idx, float t) noexcept
{
    return cubicInterpolate (t, ring[(size_t) ((idx - 1) & 3)], ring[(size_t) (idx & 3)],
                             ring[(size_t) ((idx + 1) & 3)], ring[(size_t) ((idx + 2) & 3)]);
}

/** The band-limited source at the read position, whose whole frame is idx. */
Frame readFilteredFrame (EngineVoice& v, const SourceView& source, int idx) noexcept
{
    const auto t = (float) (v.position - idx);
    filterUpTo (v, source, idx + 2);
    Frame frame;
    frame.left = interpolateRing (v.filtered.ring[0], idx, t);
    frame.right = source.stereo ? interpolateRing (v.filtered.ring[1], idx, t) : frame.left;
    return frame;
}

Frame shiftPitch (EngineVoice& v, Frame frame, bool stereo) noexcept
{
    const float r = v.shifter.advance();
    frame.left = v.shifter.processSample (0, frame.left, r);
    frame.right = stereo ? v.shifter.processSample (1, frame.right, r) : frame.left;
    return frame;
}

void advanceGlide (EngineVoice::Glide& glide) noexcept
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

void advanceDrop (EngineVoice::PitchDrop& drop) noexcept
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
void advancePosition (EngineVoice& v, PitchFactor& pitch, float ratio) noexcept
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
} // namespace

void renderVoice (EngineVoice& v, const float* ratios, juce::AudioBuffer<float>& output, int first, int count) noexcept
{
    if (! v.active || v.sample == nullptr)
        return;

    const SourceView source = viewOf (*v.sample);
    preparePitchForBlock (v, source, ratios[first]);

    float* out0 = output.getWritePointer (0);
    float* out1 = output.getNumChannels() > 1 ? output.getWritePointer (1) : nullptr;
    PitchFactor pitch = pitchFactorOf (v);

    for (int i = first; i < first + count; ++i)
    {
        wrapAtLoopEnd (v, source);

        const int idx = (int) v.position;
        const bool beforeEnd = idx < source.last;
        float gain = 0.0f;
        if ((! beforeEnd && ! playsOnPastEnd (v)) || ! nextGain (v, gain))
        {
            v.active = false;
            return;
        }

        Frame frame;
        if (beforeEnd)
            frame = readFilteredFrame (v, source, idx);
        if (v.stretch)
            frame = shiftPitch (v, frame, source.stereo);

        out0[i] += frame.left * gain;
        if (out1 != nullptr)
            out1[i] += frame.right * gain;

        advanceGlide (v.glide);
        advanceDrop (v.drop);
        if (beforeEnd)
            advancePosition (v, pitch, ratios[i]);
    }
}
} // namespace qv
