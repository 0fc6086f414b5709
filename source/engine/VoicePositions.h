#pragma once

#include "engine/Units.h"
#include "engine/VoiceSteps.h"

namespace qv
{
/** The first pass's read positions over a piece: loop wraps, the source end, the stretch tail,
    glide and drop, sample by sample where something happens and as a running sum where nothing
    does; moves glide, drop, position and the stretch tail of the voice on. */
class PositionPass
{
public:
    static constexpr int maxSideBySide = 4;

    PositionPass() = default;
    PositionPass (EngineVoice& voice, const SourceView& view, const float* ratiosOfPiece, VoicePiece& into) noexcept;

    /** Samples [from, count) after a pass has taken samples [0, from); positions[i] is the read
        position of sample i. Returns how many samples come before the source (or the stretch
        tail) ends: on that sample the voice ends, before its envelope moves. */
    int run (int from, int count, double* positions) noexcept;

    /** Whether the next sample lies well inside the source with glide and drop still, where the
        position is a running sum. */
    bool inSourceRun() const noexcept { return pitchRests() && p < threshold; }

    /** Running sums of up to maxSideBySide passes that all are in a source run, advanced side by
        side, so that their chains of additions overlap; from sample 0 until one of them leaves
        its run or the piece ends. Returns the samples taken. */
    static int runSideBySide (PositionPass* const* passes, int numPasses, int count, double* const* positions) noexcept;

private:
    /** The voice's glide-and-drop factor now. */
    double pitchFactor() const noexcept { return v->pitch.of (v->drop.offset + v->glide.semis); }

    bool pitchRests() const noexcept { return v->glide.step == 0.0 && v->drop.step == 0.0; }

    /** The increment of the running sum at sample i. */
    double stepAt (int i, double factor) const noexcept
    {
        return v->stretch ? v->baseRatio : juce::jmin ((double) ratios[i] * factor * v->baseRatio, maxPlaybackRate);
    }

    int sourceRun (int i, int count, double* positions) noexcept;
    int tailRun (int i, int count, double* positions, bool& ended) noexcept;
    bool generalSample (int i, double* positions) noexcept;

    EngineVoice* v = nullptr;
    const SourceView* source = nullptr;
    const float* ratios = nullptr;
    VoicePiece* piece = nullptr;
    double p = 0.0;
    double threshold = 0.0;
};
} // namespace qv
