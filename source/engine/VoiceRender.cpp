#include "engine/VoiceRender.h"

#include "engine/CubicInterpolation.h"
#include "engine/VoiceSteps.h"

#include <cmath>

namespace qv
{
namespace
{
using namespace voicesteps;

/** Left and right of one output sample of the voice, before its gain. */
struct Frame
{
    float left = 0.0f;
    float right = 0.0f;
};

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
        if (wrapAtLoopEnd (v, source))
            v.antiAlias.clearStates();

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
