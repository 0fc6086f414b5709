#include "engine/VoiceSteps.h"

#include "engine/Units.h"
#include "engine/VoicePositions.h"

#include <algorithm>
#include <cmath>

namespace qv
{
namespace
{
constexpr float stealFadeStep = 1.0f / (float) EngineVoice::stealFadeSamples;

/** The piece's read points from its positions; the voice ends when fewer than `count` samples
    sound. */
void finishPiece (EngineVoice& v, VoicePiece& piece, const double* positions, int sounding, int count) noexcept
{
    piece.numSamples = sounding;
    if (sounding < count)
        v.active = false;
    while (piece.numWraps > 0 && piece.wrapAt[(size_t) piece.numWraps - 1] >= sounding)
        --piece.numWraps;
    for (int i = 0; i < sounding; ++i)
    {
        const int idx = (int) positions[i];
        piece.idx[(size_t) i] = idx;
        piece.t[(size_t) i] = (float) (positions[i] - idx);
    }
}

/** Envelope, velocity and steal fade of the first `count` samples; returns how many sound before
    the envelope or the fade ends. */
int fillGains (EngineVoice& v, int count, VoicePiece& piece) noexcept
{
    float* gain = piece.gain.data();
    int n = v.envelope.fill (gain, count);
    const float velocityGain = v.velocityGain;
    for (int i = 0; i < n; ++i)
        gain[i] *= velocityGain;
    if (v.stolen)
    {
        float fade = v.stealGain;
        for (int i = 0; i < n; ++i)
        {
            fade -= stealFadeStep;
            if (fade <= 0.0f)
            {
                n = i;
                break;
            }
            gain[i] *= fade;
        }
        v.stealGain = fade;
    }
    return n;
}
} // namespace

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

void preparePitchForBlock (EngineVoice& v, const SourceView& source, float firstRatio) noexcept
{
    if (v.stretch)
    {
        v.antiAlias.design (v.baseRatio, source.sampleRate);
        v.shifter.setRatio (
            (float) semitonesToRatio (12.0 * std::log2 ((double) firstRatio) + v.drop.offset + v.glide.semis));
    }
    else
    {
        const double rate0 = juce::jmin ((double) firstRatio * v.pitch.of (v.drop.offset + v.glide.semis) * v.baseRatio,
                                         maxPlaybackRate);
        v.antiAlias.design (rate0, source.sampleRate);
    }
}

void stepVoices (VoiceToStep* voices, int numVoices, const float* ratios, int count) noexcept
{
    // Each sample's steps run in the order: loop wrap, source end, envelope, steal fade, (the
    // frame is read), glide, drop, position. Glide, drop and position depend on neither envelope
    // nor fade, so they go first over the whole piece; what they do on samples after the voice has
    // ended is never seen, as an ended voice is started afresh before it plays again.
    constexpr int group = PositionPass::maxSideBySide;
    for (int first = 0; first < numVoices; first += group)
    {
        const int n = juce::jmin (group, numVoices - first);
        double positions[group][VoicePiece::maxLength];
        PositionPass passes[group];
        PositionPass* together[group];
        double* theirPositions[group];
        int numTogether = 0;
        for (int g = 0; g < n; ++g)
        {
            auto& voice = voices[first + g];
            passes[g] = PositionPass (*voice.voice, voice.source, ratios, *voice.piece);
            if (passes[g].inSourceRun())
            {
                together[numTogether] = &passes[g];
                theirPositions[numTogether++] = positions[g];
            }
        }
        const int taken = PositionPass::runSideBySide (together, numTogether, count, theirPositions);
        for (int g = 0; g < n; ++g)
        {
            auto& voice = voices[first + g];
            const bool wasTogether = std::find (together, together + numTogether, &passes[g]) != together + numTogether;
            const int sounding = fillGains (*voice.voice, passes[g].run (wasTogether ? taken : 0, count, positions[g]),
                                            *voice.piece);
            finishPiece (*voice.voice, *voice.piece, positions[g], sounding, count);
        }
    }
}

void stepVoice (EngineVoice& v, const SourceView& source, const float* ratios, int count, VoicePiece& piece) noexcept
{
    VoiceToStep voice { &v, source, &piece };
    stepVoices (&voice, 1, ratios, count);
}

void mixPiece (const VoicePiece& piece, const PieceFrames& frames, bool stereoSource, juce::AudioBuffer<float>& output,
               int first) noexcept
{
    const int n = piece.numSamples;
    const float* gain = piece.gain.data();
    const float* left = frames.left.data();
    float* out0 = output.getWritePointer (0) + first;
    for (int i = 0; i < n; ++i)
        out0[i] += left[i] * gain[i];
    if (output.getNumChannels() > 1)
    {
        const float* right = stereoSource ? frames.right.data() : left;
        float* out1 = output.getWritePointer (1) + first;
        for (int i = 0; i < n; ++i)
            out1[i] += right[i] * gain[i];
    }
}

void shiftAndMix (EngineVoice& v, const VoicePiece& piece, PieceFrames& frames, bool stereoSource,
                  juce::AudioBuffer<float>& output, int first) noexcept
{
    if (v.stretch)
        v.shifter.process (frames.left.data(), stereoSource ? frames.right.data() : nullptr, piece.numSamples);
    mixPiece (piece, frames, stereoSource, output, first);
}
} // namespace qv
