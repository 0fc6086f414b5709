#include "engine/VoiceBatchRender.h"

#include "engine/CubicInterpolation.h"
#include "engine/EngineVoice.h"
#include "engine/VoiceSteps.h"

namespace qv
{
namespace
{
using namespace voicesteps;

bool isPlaying (const EngineVoice& voice) noexcept
{
    return voice.active && voice.sample != nullptr;
}

bool isStereo (const EngineVoice& voice) noexcept
{
    return voice.sample->buffer.getNumChannels() > 1;
}
} // namespace

void VoiceBatchRender::prepare (int numVoices)
{
    plans.assign ((size_t) numVoices, VoicePlan {});
    lanes.assign ((size_t) (2 * numVoices), CascadeBatch::Lane {});
    laneOwners.assign ((size_t) (2 * numVoices), 0);
    cascade.prepare (2 * numVoices, pieceLength * maxFramesPerSample);
    history.assign ((size_t) (pieceLength * maxFramesPerSample + 4 * (pieceLength + 2)), 0.0f);
}

bool VoiceBatchRender::canRender (const EngineVoice* voices, int numVoices) const noexcept
{
    if (plans.empty())
        return false;
    for (int v = 0; v < numVoices; ++v)
        if (isPlaying (voices[v]) && voices[v].stretch && ! (voices[v].baseRatio <= (double) maxFramesPerSample))
            return false;
    return true;
}

void VoiceBatchRender::render (EngineVoice* voices, int numVoices, const float* ratios,
                               juce::AudioBuffer<float>& output, int first, int count) noexcept
{
    numVoices = juce::jmin (numVoices, (int) plans.size());
    for (int v = 0; v < numVoices; ++v)
        if (isPlaying (voices[v]))
            preparePitchForBlock (voices[v], viewOf (*voices[v].sample), ratios[first]);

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
    const SourceView source = viewOf (*v.sample);
    PitchFactor pitch = pitchFactorOf (v);
    // Counters in locals: the plan's stores of the same types could otherwise alias them.
    int numResets = 0;
    int numSamples = 0;
    int totalFrames = 0;
    int next = v.filtered.next;
    plan.runStarts[0] = next;
    int historyOfFrameZero = 4 + 4 - next; // where frame 0 would sit in the current run's history

    for (int i = 0; i < count; ++i)
    {
        if (wrapAtLoopEnd (v, source))
        {
            // The cascade's states are zeroed before the frames of the run that starts here.
            next = v.filtered.next;
            plan.resets[(size_t) numResets++] = totalFrames;
            plan.runStarts[(size_t) numResets] = next;
            historyOfFrameZero = 4 * (numResets + 1) + totalFrames + 4 - next;
        }

        const int idx = (int) v.position;
        const bool beforeEnd = idx < source.last;
        float gain = 0.0f;
        if ((! beforeEnd && ! playsOnPastEnd (v)) || ! nextGain (v, gain))
        {
            v.active = false;
            break;
        }

        const auto at = (size_t) i;
        plan.gain[at] = gain;
        plan.beforeEnd[at] = beforeEnd;
        plan.historyAt[at] = 0;
        plan.t[at] = 0.0f;
        if (beforeEnd)
        {
            // Filtering up to idx + 2, as the one-voice render does before it reads the ring.
            plan.t[at] = (float) (v.position - idx);
            plan.historyAt[at] = historyOfFrameZero + idx - 1;
            const int upTo = idx + 2;
            totalFrames += juce::jmax (upTo - next + 1, 0);
            next = juce::jmax (next, upTo + 1);
        }
        numSamples = i + 1;

        advanceGlide (v.glide);
        advanceDrop (v.drop);
        if (beforeEnd)
            advancePosition (v, pitch, ratios[first + i]);
    }
    v.filtered.next = next;
    plan.numResets = numResets;
    plan.numSamples = numSamples;
    plan.totalFrames = totalFrames;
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
        lanes[(size_t) l] = { &voice.antiAlias.sections,
                              &voice.antiAlias.z1[(size_t) c],
                              &voice.antiAlias.z2[(size_t) c],
                              plan.totalFrames,
                              plan.resets.data(),
                              plan.numResets };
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
    for (int r = 0; r <= plan.numResets; ++r)
    {
        const int from = r == 0 ? 0 : plan.resets[(size_t) r - 1];
        const int to = r == plan.numResets ? plan.totalFrames : plan.resets[(size_t) r];
        const int frame0 = plan.runStarts[(size_t) r] - from;
        for (int s = from; s < to; ++s)
            data[(size_t) s * CascadeBatch::stride] = (double) source[juce::jmin (frame0 + s, last)];
    }
}

void VoiceBatchRender::buildHistory (const VoicePlan& plan, const double* filtered, std::array<float, 4>& ring) noexcept
{
    // Frames before a run's start that the interpolation reads (at most four) are still what their
    // ring slots held when the run began: a frame filtered since then with the same slot would lie
    // four or more frames later, beyond the read. The ring ends holding each run's last frames.
    auto r = ring;
    size_t at = 4;
    for (int run = 0; run <= plan.numResets; ++run)
    {
        const int from = run == 0 ? 0 : plan.resets[(size_t) run - 1];
        const int to = run == plan.numResets ? plan.totalFrames : plan.resets[(size_t) run];
        const int start = plan.runStarts[(size_t) run];
        for (int j = 0; j < 4; ++j)
            history[at + (size_t) j] = r[(size_t) ((start - 4 + j) & 3)];
        float* frames = history.data() + at + 4;
        for (int s = from; s < to; ++s)
            frames[s - from] = (float) filtered[(size_t) s * CascadeBatch::stride];
        const int length = to - from;
        for (int k = juce::jmax (0, length - 4); k < length; ++k)
            r[(size_t) ((start + k) & 3)] = frames[k];
        at += (size_t) (4 + length);
    }
    ring = r;
}

void VoiceBatchRender::interpolate (const VoicePlan& plan, PerSample<float>& into) const noexcept
{
    // Samples past the source end read the four leading zeros, which interpolate to exactly 0.
    const float* h = history.data();
    for (size_t i = 0; i < (size_t) plan.numSamples; ++i)
    {
        const float* p = h + plan.historyAt[i];
        into[i] = cubicInterpolate (plan.t[i], p[0], p[1], p[2], p[3]);
    }
}

void VoiceBatchRender::mixVoice (EngineVoice& v, const VoicePlan& plan, juce::AudioBuffer<float>& output, int first) noexcept
{
    const bool stereoSource = isStereo (v);
    const int n = plan.numSamples;
    auto& values0 = values[0];
    auto& values1 = values[1];

    auto& ring = v.filtered.ring;
    buildHistory (plan, cascade.laneData (plan.lanes[0]), ring[0]);
    interpolate (plan, values0);
    if (stereoSource)
    {
        buildHistory (plan, cascade.laneData (plan.lanes[1]), ring[1]);
        interpolate (plan, values1);
    }
    else
    {
        // A mono voice's second ring only ever repeats its first.
        ring[1] = ring[0];
    }

    if (v.stretch)
    {
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            const float r = v.shifter.advance();
            values0[i] = v.shifter.processSample (0, values0[i], r);
            if (stereoSource)
                values1[i] = v.shifter.processSample (1, values1[i], r);
        }
    }

    const auto& right = stereoSource ? values1 : values0;
    float* out0 = output.getWritePointer (0) + first;
    for (size_t i = 0; i < (size_t) n; ++i)
        out0[i] += values0[i] * plan.gain[i];
    if (output.getNumChannels() > 1)
    {
        float* out1 = output.getWritePointer (1) + first;
        for (size_t i = 0; i < (size_t) n; ++i)
            out1[i] += right[i] * plan.gain[i];
    }
}
} // namespace qv
