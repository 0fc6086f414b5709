/*
 * Renders one voice in pieces of up to 64 samples. stepVoice fixes the read positions and gains,
 * readFrames filters the source as far as each position needs and interpolates there, and
 * shiftAndMix adds the result to the output. The order matters, since each step uses what the one
 * before it left behind. Filter progress and the last four filtered frames stay in the voice, so a
 * piece carries on where the previous one stopped.
 */
#include "engine/VoiceRender.h"

#include "engine/CubicInterpolation.h"
#include "engine/VoiceSteps.h"

namespace qv
{
namespace
{
/** Passes every source frame from the next unfiltered one up to frame `upTo` through the cascade. */
void filterUpTo (EngineVoice& v, const SourceView& source, int upTo) noexcept
{
    auto& filtered = v.filtered;
    for (int k = filtered.next; k <= upTo; ++k)
    {
        // Interpolation looks two frames ahead, so near the end the last frame is repeated: with
        // last = 99, idx 98 asks for frame 100 and gets 99.
        const int frame = juce::jmin (k, source.last);
        const auto y = (float) v.antiAlias.process (0, source.channel0[frame]);
        // Four slots suffice because frames idx - 1 to idx + 2 fall in different ones; idx 10 uses
        // slots 1, 2, 3 and 0.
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

/** Every sounding sample's band-limited frame at its read position, the cascade restarted where the
    position wrapped; silence where a stretch tail reads no source. */
void readFrames (EngineVoice& v, const SourceView& source, const VoicePiece& piece, PieceFrames& frames) noexcept
{
    int wrap = 0;
    for (size_t i = 0; i < (size_t) piece.numSamples; ++i)
    {
        if (wrap < piece.numWraps && piece.wrapAt[(size_t) wrap] == (int) i)
        {
            v.antiAlias.clearStates();
            // Filtering resumes before the new position so the cleared cascade can settle: a wrap
            // to 500.3 restarts at 404 and runs through 502 before that sample is read.
            v.filtered.next = piece.restartFrame[(size_t) wrap++];
        }
        if (piece.readsSource[i] == 0)
        {
            frames.left[i] = frames.right[i] = 0.0f;
            continue;
        }
        const int idx = piece.idx[i];
        filterUpTo (v, source, idx + 2);
        frames.left[i] = interpolateRing (v.filtered.ring[0], idx, piece.t[i]);
        frames.right[i] = source.stereo ? interpolateRing (v.filtered.ring[1], idx, piece.t[i]) : frames.left[i];
    }
}
} // namespace

void renderVoice (EngineVoice& v, const float* ratios, juce::AudioBuffer<float>& output, int first, int count) noexcept
{
    if (! v.active || v.sample == nullptr)
        return;

    const SourceView source = viewOf (*v.sample);
    // Runs once per call, from the first ratio; later ratios still move the read position but do
    // not redesign the cascade.
    preparePitchForBlock (v, source, ratios[first]);

    VoicePiece piece;
    PieceFrames frames;
    for (int start = first; start < first + count && v.active; start += VoicePiece::maxLength)
    {
        // A count of 150 is taken as 64, 64 and 22. A voice that ends inside a piece still has its
        // sounding samples mixed before the loop stops.
        stepVoice (v, source, ratios + start, juce::jmin (VoicePiece::maxLength, first + count - start), piece);
        readFrames (v, source, piece, frames);
        shiftAndMix (v, piece, frames, source.stereo, output, start);
    }
}
} // namespace qv
