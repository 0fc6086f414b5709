#include "engine/VoiceBatchRender.h"

#include "engine/CubicInterpolation.h"
#include "engine/VoiceEngine.h"

#include <cmath>

namespace qv
{
namespace
{
constexpr double maxRate = 64.0;
constexpr float stealFadeStep = 1.0f / (float) VoiceEngine::stealFadeSamples;

double semitonesToRatio (double semitones) noexcept { return std::exp2 (semitones / 12.0); }

bool isPlaying (const EngineVoice& voice) noexcept { return voice.active && voice.sample != nullptr; }

bool isStereo (const EngineVoice& voice) noexcept { return voice.sample->buffer.getNumChannels() > 1; }

/** Once per block segment, before the voice's first sample in it. */
void startSegment (EngineVoice& v, const float* ratios, int first) noexcept
{
    if (v.stretch)
    {
        v.designAntiAliasFilter (v.baseRatio, v.sample->sampleRate);
        v.shifter.setRatio ((float) semitonesToRatio (12.0 * std::log2 ((double) ratios[first]) + v.dropOffset + v.glideSemis));
    }
    else
    {
        const double rate0 = juce::jmin ((double) ratios[first] * semitonesToRatio (v.glideSemis + v.dropOffset) * v.baseRatio, maxRate);
        v.designAntiAliasFilter (rate0, v.sample->sampleRate);
    }
}
} // namespace

void VoiceBatchRender::prepare (int numVoices)
{
    plans.assign ((size_t) numVoices, VoicePlan {});
    lanes.assign ((size_t) (2 * numVoices), CascadeBatch::Lane {});
    laneOwners.assign ((size_t) (2 * numVoices), 0);
    cascade.prepare (2 * numVoices, pieceLength * maxFramesPerSample);
}

void VoiceBatchRender::render (EngineVoice* voices, int numVoices, const float* ratios, juce::AudioBuffer<float>& output,
                               int first, int count) noexcept
{
    numVoices = juce::jmin (numVoices, (int) plans.size());
    for (int v = 0; v < numVoices; ++v)
        if (isPlaying (voices[v]))
            startSegment (voices[v], ratios, first);

    for (int pieceStart = first; pieceStart < first + count; pieceStart += pieceLength)
    {
        const int pieceCount = juce::jmin (pieceLength, first + count - pieceStart);
        for (int v = 0; v < numVoices; ++v)
        {
            plans[(size_t) v].numSamples = 0;
            plans[(size_t) v].numResets = 0;
            if (isPlaying (voices[v]))
                planVoice (voices[v], plans[(size_t) v], ratios, pieceStart, pieceCount);
        }
        assignLanes (voices, numVoices);
        for (int v = 0; v < numVoices; ++v)
            if (plans[(size_t) v].numSamples > 0)
                mixVoice (voices[v], plans[(size_t) v], output, pieceStart);
    }
}

void VoiceBatchRender::planVoice (EngineVoice& v, VoicePlan& plan, const float* ratios, int first, int count) noexcept
{
    plan.numResets = 0;
    plan.totalFrames = 0;

    const SampleData& source = *v.sample;
    const int last = source.buffer.getNumSamples() - 1;
    double pitchSemis = v.dropOffset + v.glideSemis;
    double pitchFactor = semitonesToRatio (pitchSemis);
    const int loopWrapAt = juce::jmin (last, (int) source.loopEnd);
    const double loopLength = (double) source.loopEnd - (double) source.loopStart;

    for (int i = 0; i < count; ++i)
    {
        if (source.hasLoop && v.position >= loopWrapAt)
        {
            v.position = juce::jmax (v.position - loopLength, 0.0);
            plan.resets[(size_t) plan.numResets++] = plan.totalFrames;
            v.nextFilterFrame = juce::jmax ((int) v.position - 96, 0);
        }

        const int idx = (int) v.position;
        const bool beforeEnd = idx < last;
        if (! beforeEnd)
        {
            if (! v.stretch)
            {
                v.active = false;
                return;
            }
            if (v.tailRemaining == -1)
                v.tailRemaining = 3 * v.shifter.getBaseDelay();
            if (--v.tailRemaining < 1)
            {
                v.active = false;
                return;
            }
        }

        const float env = v.envelope.getNextSample();
        if (! v.envelope.isActive())
        {
            v.active = false;
            return;
        }
        float gain = env * v.velocityGain;

        if (v.stolen)
        {
            v.stealGain -= stealFadeStep;
            if (v.stealGain <= 0.0f)
            {
                v.active = false;
                return;
            }
            gain *= v.stealGain;
        }

        auto& step = plan.steps[(size_t) i];
        step.idx = idx;
        step.gain = gain;
        step.beforeEnd = beforeEnd;
        step.firstFrame = v.nextFilterFrame;
        step.frameCount = 0;
        if (beforeEnd)
        {
            step.t = (float) (v.position - idx);
            const int upTo = idx + 2;
            step.frameCount = juce::jmax (upTo - v.nextFilterFrame + 1, 0);
            plan.totalFrames += step.frameCount;
            v.nextFilterFrame = juce::jmax (v.nextFilterFrame, upTo + 1);
        }
        plan.numSamples = i + 1;

        if (v.glideStep != 0.0)
        {
            v.glideSemis += v.glideStep;
            if ((v.glideStep > 0.0 && v.glideSemis >= v.glideTarget) || (v.glideStep < 0.0 && v.glideSemis <= v.glideTarget))
            {
                v.glideSemis = v.glideTarget;
                v.glideStep = 0.0;
            }
        }

        if (v.dropStep != 0.0)
        {
            v.dropOffset += v.dropStep;
            if (v.dropOffset <= -v.dropDepth)
            {
                v.dropOffset = -v.dropDepth;
                v.dropStep = 0.0;
            }
        }

        if (beforeEnd)
        {
            if (v.stretch)
            {
                v.position += v.baseRatio;
            }
            else
            {
                if (const double semis = v.dropOffset + v.glideSemis; semis != pitchSemis)
                {
                    pitchSemis = semis;
                    pitchFactor = semitonesToRatio (semis);
                }
                v.position += juce::jmin ((double) ratios[first + i] * pitchFactor * v.baseRatio, maxRate);
            }
        }
    }
}

void VoiceBatchRender::assignLanes (EngineVoice* voices, int numVoices) noexcept
{
    // Lanes of similar length share a SIMD vector, so little of it idles: longest first, the two
    // channels of a voice side by side.
    int numLanes = 0;
    for (int v = 0; v < numVoices; ++v)
    {
        auto& plan = plans[(size_t) v];
        plan.lanes = { -1, -1 };
        if (plan.numSamples == 0 && plan.numResets == 0)
            continue;
        const int channels = isStereo (voices[v]) ? 2 : 1;
        for (int c = 0; c < channels; ++c)
        {
            int at = numLanes++;
            for (; at > 0 && plans[(size_t) (laneOwners[(size_t) at - 1] / 2)].totalFrames < plan.totalFrames; --at)
                laneOwners[(size_t) at] = laneOwners[(size_t) at - 1];
            laneOwners[(size_t) at] = 2 * v + c;
        }
    }

    for (int l = 0; l < numLanes; ++l)
    {
        const int v = laneOwners[(size_t) l] / 2;
        const int c = laneOwners[(size_t) l] % 2;
        auto& voice = voices[v];
        auto& plan = plans[(size_t) v];
        plan.lanes[(size_t) c] = l;
        lanes[(size_t) l] = { &voice.aaSections, &voice.aaZ1[(size_t) c], &voice.aaZ2[(size_t) c], plan.totalFrames,
                              plan.resets.data(), plan.numResets };
        gatherInput (voice, plan, c);
    }
    cascade.process (lanes.data(), numLanes);
}

void VoiceBatchRender::gatherInput (const EngineVoice& voice, const VoicePlan& plan, int channel) noexcept
{
    const auto& buffer = voice.sample->buffer;
    const float* source = buffer.getReadPointer (channel);
    const int last = buffer.getNumSamples() - 1;
    double* data = cascade.laneData (plan.lanes[(size_t) channel]);
    for (int i = 0; i < plan.numSamples; ++i)
    {
        const auto& step = plan.steps[(size_t) i];
        const int end = step.firstFrame + step.frameCount;
        for (int k = step.firstFrame; k < end; ++k, data += CascadeBatch::stride)
            *data = (double) source[juce::jmin (k, last)];
    }
}

void VoiceBatchRender::mixVoice (EngineVoice& v, const VoicePlan& plan, juce::AudioBuffer<float>& output, int first) noexcept
{
    const bool stereoSource = isStereo (v);
    const double* filtered0 = cascade.laneData (plan.lanes[0]);
    const double* filtered1 = stereoSource ? cascade.laneData (plan.lanes[1]) : filtered0;
    float* out0 = output.getWritePointer (0);
    float* out1 = output.getNumChannels() > 1 ? output.getWritePointer (1) : nullptr;
    auto& r0 = v.ring[0];
    auto& r1 = v.ring[1];

    int cursor = 0;
    for (int i = 0; i < plan.numSamples; ++i)
    {
        const auto& step = plan.steps[(size_t) i];
        float value0 = 0.0f, value1 = 0.0f;
        if (step.beforeEnd)
        {
            // Only the last four frames filtered at this sample can still be in the ring.
            const int upTo = step.firstFrame + step.frameCount - 1;
            for (int k = juce::jmax (step.firstFrame, upTo - 3); k <= upTo; ++k)
            {
                const auto at = (size_t) (cursor + k - step.firstFrame) * CascadeBatch::stride;
                const auto y0 = (float) filtered0[at];
                r0[(size_t) (k & 3)] = y0;
                r1[(size_t) (k & 3)] = stereoSource ? (float) filtered1[at] : y0;
            }
            cursor += step.frameCount;

            const int idx = step.idx;
            value0 = cubicInterpolate (step.t, r0[(size_t) ((idx - 1) & 3)], r0[(size_t) (idx & 3)],
                                       r0[(size_t) ((idx + 1) & 3)], r0[(size_t) ((idx + 2) & 3)]);
            value1 = stereoSource ? cubicInterpolate (step.t, r1[(size_t) ((idx - 1) & 3)], r1[(size_t) (idx & 3)],
                                                      r1[(size_t) ((idx + 1) & 3)], r1[(size_t) ((idx + 2) & 3)])
                                  : value0;
        }

        if (v.stretch)
        {
            const float r = v.shifter.advance();
            value0 = v.shifter.processSample (0, value0, r);
            value1 = stereoSource ? v.shifter.processSample (1, value1, r) : value0;
        }

        out0[first + i] += value0 * step.gain;
        if (out1 != nullptr)
            out1[first + i] += value1 * step.gain;
    }
}
} // namespace qv
