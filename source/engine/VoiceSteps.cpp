#include "engine/VoiceSteps.h"

#include "engine/Units.h"

#include <algorithm>
#include <cmath>

namespace qv
{
namespace
{
constexpr double maxRate = 64.0;
constexpr float stealFadeStep = 1.0f / (float) EngineVoice::stealFadeSamples;

/** 2^(semitones / 12) of glide plus drop, recomputed only when they move. */
struct PitchFactor
{
    double semis = 0.0;
    double factor = 1.0;

    PitchFactor() = default;

    explicit PitchFactor (const EngineVoice& v) noexcept
        : semis (v.drop.offset + v.glide.semis), factor (semitonesToRatio (semis))
    {}

    double of (const EngineVoice& v) noexcept
    {
        if (const double now = v.drop.offset + v.glide.semis; now != semis)
        {
            semis = now;
            factor = semitonesToRatio (now);
        }
        return factor;
    }
};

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

/** The read positions of a piece's samples and where it wraps; moves glide, drop, position and
    the stretch tail on. Returns how many samples come before the source (or the stretch tail)
    ends: on that sample the voice ends, before its envelope moves. */
class PositionPass
{
public:
    PositionPass() = default;

    PositionPass (EngineVoice& voice, const SourceView& view, const float* ratiosOfPiece, VoicePiece& into) noexcept
        : v (&voice),
          source (&view),
          ratios (ratiosOfPiece),
          piece (&into),
          pitch (voice),
          p (voice.position),
          // At or beyond this position each sample needs the general rule: a wrap, or the end.
          threshold (view.hasLoop ? (double) view.loopWrapAt : (double) view.last)
    {
        piece->numWraps = 0;
    }

    /** Samples [from, count) after a pass has taken samples [0, from). */
    int run (int from, int count, double* positions) noexcept
    {
        int i = from;
        bool ended = false;
        while (i < count && ! ended)
        {
            if (inSourceRun())
                i = sourceRun (i, count, positions);
            else if (pitchRests() && v->stretch && ! source->hasLoop)
                i = tailRun (i, count, positions, ended);
            else if (generalSample (i, positions))
                ++i;
            else
                ended = true;
        }
        v->position = p;
        return i;
    }

    /** Whether the next sample lies well inside the source with glide and drop still, where the
        position is a running sum. */
    bool inSourceRun() const noexcept { return pitchRests() && p < threshold; }

    /** Running sums of up to maxSideBySide passes that all are in a source run, advanced side by
        side, so that their chains of additions overlap; from sample 0 until one of them leaves
        its run or the piece ends. Returns the samples taken. */
    static int runSideBySide (PositionPass* const* passes, int numPasses, int count, double* const* positions) noexcept;

    static constexpr int maxSideBySide = 4;

private:
    bool pitchRests() const noexcept { return v->glide.step == 0.0 && v->drop.step == 0.0; }

    /** The increment of the running sum at sample i. */
    double stepAt (int i, double factor) const noexcept
    {
        return v->stretch ? v->baseRatio : juce::jmin ((double) ratios[i] * factor * v->baseRatio, maxRate);
    }

private:
    /** Samples well inside the source with glide and drop still: the position is a running sum. */
    int sourceRun (int i, int count, double* positions) noexcept
    {
        const double factor = pitch.of (*v);
        const int from = i;
        for (; i < count && p < threshold; ++i)
        {
            positions[i] = p;
            p += stepAt (i, factor);
        }
        // Marked afterwards: byte stores in the loop could alias everything it keeps in registers.
        std::fill (piece->readsSource.begin() + from, piece->readsSource.begin() + i, (uint8_t) 1);
        return i;
    }

    /** Stretch tail samples of a one-shot source with glide and drop still: silent input, the
        position stays. Returns where the run stops: at `count`, or on the sample that ends it. */
    int tailRun (int i, int count, double* positions, bool& ended) noexcept
    {
        if (v->tailRemaining == -1)
            v->tailRemaining = 3 * v->shifter.getBaseDelay();
        // A sample plays while the count, taken down by one first, stays at 1 or more.
        const int plays = juce::jmin (count - i, juce::jmax (v->tailRemaining - 1, 0));
        for (int k = i; k < i + plays; ++k)
        {
            positions[k] = p;
            piece->readsSource[(size_t) k] = 0;
        }
        v->tailRemaining -= plays;
        ended = i + plays < count;
        if (ended)
            --v->tailRemaining;
        return i + plays;
    }

    /** One sample with every step in its order; false when the voice ends on it. */
    bool generalSample (int i, double* positions) noexcept
    {
        if (source->hasLoop && p >= source->loopWrapAt)
        {
            p = juce::jmax (p - source->loopLength, 0.0);
            const int w = piece->numWraps++;
            piece->wrapAt[(size_t) w] = i;
            piece->restartFrame[(size_t) w] = juce::jmax ((int) p - 96, 0);
        }
        const bool beforeEnd = (int) p < source->last;
        if (! beforeEnd && ! playsOnPastEnd (*v))
            return false;
        positions[i] = p;
        piece->readsSource[(size_t) i] = beforeEnd ? 1 : 0;

        advanceGlide (v->glide);
        advanceDrop (v->drop);
        if (beforeEnd)
            p += stepAt (i, v->stretch ? 0.0 : pitch.of (*v));
        return true;
    }

    EngineVoice* v = nullptr;
    const SourceView* source = nullptr;
    const float* ratios = nullptr;
    VoicePiece* piece = nullptr;
    PitchFactor pitch;
    double p = 0.0;
    double threshold = 0.0;
};

int PositionPass::runSideBySide (PositionPass* const* passes, int numPasses, int count, double* const* positions) noexcept
{
    if (numPasses == 0)
        return 0;
    // Unused slots never leave their run and write to a scratch row, so the loop has a fixed width.
    double scratch[VoicePiece::maxLength];
    double p[maxSideBySide], threshold[maxSideBySide], factor[maxSideBySide], base[maxSideBySide];
    bool stretch[maxSideBySide];
    double* into[maxSideBySide];
    for (int g = 0; g < maxSideBySide; ++g)
    {
        const bool used = g < numPasses;
        auto* pass = used ? passes[g] : nullptr;
        p[g] = used ? pass->p : 0.0;
        threshold[g] = used ? pass->threshold : 1.0;
        factor[g] = used ? pass->pitch.of (*pass->v) : 0.0;
        base[g] = used ? pass->v->baseRatio : 0.0;
        stretch[g] = used && pass->v->stretch;
        into[g] = used ? positions[g] : scratch;
    }
    int i = 0;
    for (; i < count; ++i)
    {
        bool leaves = false;
        for (int g = 0; g < maxSideBySide; ++g)
            leaves = leaves || ! (p[g] < threshold[g]);
        if (leaves)
            break;
        const auto ratio = (double) passes[0]->ratios[i];
        for (int g = 0; g < maxSideBySide; ++g)
        {
            into[g][i] = p[g];
            p[g] += stretch[g] ? base[g] : juce::jmin (ratio * factor[g] * base[g], maxRate);
        }
    }
    for (int g = 0; g < numPasses; ++g)
    {
        passes[g]->p = p[g];
        std::fill (passes[g]->piece->readsSource.begin(), passes[g]->piece->readsSource.begin() + i, (uint8_t) 1);
    }
    return i;
}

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
        const double rate0 = juce::jmin (
            (double) firstRatio * semitonesToRatio (v.glide.semis + v.drop.offset) * v.baseRatio, maxRate);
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
