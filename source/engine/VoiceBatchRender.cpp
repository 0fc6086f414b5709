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
    history.assign ((size_t) (pieceLength * maxFramesPerSample + 4 * (pieceLength + 2)), 0.0f);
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
    const int loopWrapAt = juce::jmin (last, (int) source.loopEnd);
    const double loopLength = (double) source.loopEnd - (double) source.loopStart;
    const bool hasLoop = source.hasLoop;
    const bool stretch = v.stretch;
    const double baseRatio = v.baseRatio;
    const float velocityGain = v.velocityGain;

    // The moving state in locals, so that it stays in registers: the plan's stores cannot alias it.
    double position = v.position;
    int nextFilterFrame = v.nextFilterFrame;
    double glideSemis = v.glideSemis, glideStep = v.glideStep;
    double dropOffset = v.dropOffset, dropStep = v.dropStep;
    float stealGain = v.stealGain;
    int tailRemaining = v.tailRemaining;
    double pitchSemis = dropOffset + glideSemis;
    double pitchFactor = semitonesToRatio (pitchSemis);
    int totalFrames = 0;
    bool ended = false;
    plan.runStarts[0] = nextFilterFrame;
    int runHistory = 4;   // where the current run's history starts

    for (int i = 0; i < count; ++i)
    {
        if (hasLoop && position >= loopWrapAt)
        {
            position = juce::jmax (position - loopLength, 0.0);
            plan.resets[(size_t) plan.numResets++] = totalFrames;
            nextFilterFrame = juce::jmax ((int) position - 96, 0);
            plan.runStarts[(size_t) plan.numResets] = nextFilterFrame;
            runHistory = 4 * (plan.numResets + 1) + totalFrames;
        }

        const int idx = (int) position;
        const bool beforeEnd = idx < last;
        if (! beforeEnd)
        {
            if (! stretch)
            {
                ended = true;
                break;
            }
            if (tailRemaining == -1)
                tailRemaining = 3 * v.shifter.getBaseDelay();
            if (--tailRemaining < 1)
            {
                ended = true;
                break;
            }
        }

        const float env = v.envelope.getNextSample();
        if (! v.envelope.isActive())
        {
            ended = true;
            break;
        }
        float gain = env * velocityGain;

        if (v.stolen)
        {
            stealGain -= stealFadeStep;
            if (stealGain <= 0.0f)
            {
                ended = true;
                break;
            }
            gain *= stealGain;
        }

        const auto at = (size_t) i;
        plan.idx[at] = idx;
        plan.gain[at] = gain;
        plan.beforeEnd[at] = beforeEnd;
        plan.historyAt[at] = 0;
        plan.t[at] = 0.0f;
        if (beforeEnd)
        {
            plan.historyAt[at] = runHistory + 4 + (idx - 1) - plan.runStarts[(size_t) plan.numResets];
            plan.t[at] = (float) (position - idx);
            const int upTo = idx + 2;
            totalFrames += juce::jmax (upTo - nextFilterFrame + 1, 0);
            nextFilterFrame = juce::jmax (nextFilterFrame, upTo + 1);
        }
        plan.numSamples = i + 1;

        if (glideStep != 0.0)
        {
            glideSemis += glideStep;
            if ((glideStep > 0.0 && glideSemis >= v.glideTarget) || (glideStep < 0.0 && glideSemis <= v.glideTarget))
            {
                glideSemis = v.glideTarget;
                glideStep = 0.0;
            }
        }

        if (dropStep != 0.0)
        {
            dropOffset += dropStep;
            if (dropOffset <= -v.dropDepth)
            {
                dropOffset = -v.dropDepth;
                dropStep = 0.0;
            }
        }

        if (beforeEnd)
        {
            if (stretch)
            {
                position += baseRatio;
            }
            else
            {
                if (const double semis = dropOffset + glideSemis; semis != pitchSemis)
                {
                    pitchSemis = semis;
                    pitchFactor = semitonesToRatio (semis);
                }
                position += juce::jmin ((double) ratios[first + i] * pitchFactor * baseRatio, maxRate);
            }
        }
    }

    v.position = position;
    v.nextFilterFrame = nextFilterFrame;
    v.glideSemis = glideSemis;
    v.glideStep = glideStep;
    v.dropOffset = dropOffset;
    v.dropStep = dropStep;
    v.stealGain = stealGain;
    v.tailRemaining = tailRemaining;
    v.active = ! ended;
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

void VoiceBatchRender::interpolate (const VoicePlan& plan, PerSample<float>& values) const noexcept
{
    // Samples past the source end read the four leading zeros, which interpolate to exactly 0.
    const float* h = history.data();
    for (size_t i = 0; i < (size_t) plan.numSamples; ++i)
    {
        const float* p = h + plan.historyAt[i];
        values[i] = cubicInterpolate (plan.t[i], p[0], p[1], p[2], p[3]);
    }
}

void VoiceBatchRender::mixVoice (EngineVoice& v, const VoicePlan& plan, juce::AudioBuffer<float>& output, int first) noexcept
{
    const bool stereoSource = isStereo (v);
    const int n = plan.numSamples;
    auto& values0 = values[0];
    auto& values1 = values[1];

    buildHistory (plan, cascade.laneData (plan.lanes[0]), v.ring[0]);
    interpolate (plan, values0);
    if (stereoSource)
    {
        buildHistory (plan, cascade.laneData (plan.lanes[1]), v.ring[1]);
        interpolate (plan, values1);
    }
    else
    {
        // A mono voice's second ring only ever repeats its first.
        v.ring[1] = v.ring[0];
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
