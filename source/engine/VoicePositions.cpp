#include "engine/VoicePositions.h"

#include <algorithm>

namespace qv
{
namespace
{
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
} // namespace

PositionPass::PositionPass (EngineVoice& voice, const SourceView& view, const float* ratiosOfPiece, VoicePiece& into) noexcept
    : v (&voice),
      source (&view),
      ratios (ratiosOfPiece),
      piece (&into),
      p (voice.position),
      // At or beyond this position each sample needs the general rule: a wrap, or the end.
      threshold (view.hasLoop ? (double) view.loopWrapAt : (double) view.last)
{
    piece->numWraps = 0;
}

int PositionPass::run (int from, int count, double* positions) noexcept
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

/** Samples well inside the source with glide and drop still: the position is a running sum. */
int PositionPass::sourceRun (int i, int count, double* positions) noexcept
{
    const double factor = pitchFactor();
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
int PositionPass::tailRun (int i, int count, double* positions, bool& ended) noexcept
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
bool PositionPass::generalSample (int i, double* positions) noexcept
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
        p += stepAt (i, v->stretch ? 0.0 : pitchFactor());
    return true;
}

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
        factor[g] = used ? pass->pitchFactor() : 0.0;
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
            p[g] += stretch[g] ? base[g] : juce::jmin (ratio * factor[g] * base[g], maxPlaybackRate);
        }
    }
    for (int g = 0; g < numPasses; ++g)
    {
        passes[g]->p = p[g];
        std::fill (passes[g]->piece->readsSource.begin(), passes[g]->piece->readsSource.begin() + i, (uint8_t) 1);
    }
    return i;
}

} // namespace qv
