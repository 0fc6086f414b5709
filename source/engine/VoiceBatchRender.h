#pragma once

#include "engine/CascadeBatch.h"
#include "engine/VoiceSteps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace qv
{
struct EngineVoice;

/** The voice render with the anti-alias cascades of all voices and channels run side by side.
    Each block segment is rendered in pieces of up to pieceLength output samples: every voice takes
    its first pass (envelope, fade, glide, drop, loop wraps and positions; the voices whose pitch
    rests side by side) and notes which source frames its cascade must filter; the batch cascade
    filters them all into a row per lane; every voice interpolates straight from its rows; the
    shifters of the stretched voices run their pre-filters side by side; every voice, in pool
    order, mixes its piece into the output. The output is the same to the bit as the per-voice
    path's. Audio thread, except prepare. */
class VoiceBatchRender
{
public:
    static constexpr int pieceLength = VoicePiece::maxLength;
    // Frames one output sample can make a cascade filter: a loop wrap restarts it 96 frames before
    // the new position and reads up to 2 frames ahead; without a wrap, at most the rate cap of 64.
    static constexpr int maxFramesPerSample = 99;

    /** Sizes the plans and the cascade storage for a pool of voices. Allocates. */
    void prepare (int numVoices);

    /** Whether the storage holds what these voices can filter: once prepared, unless a STRETCH
        voice's source plays faster than maxFramesPerSample frames per output sample (a source
        rate of about a hundred times the output's), which only the per-voice path takes. */
    bool canRender (const EngineVoice* voices, int numVoices) const noexcept;

    /** Renders the voices over [first, first + count) of the output, adding to it; `ratios` holds
        the block's per-sample pitch multipliers. Never allocates. */
    void render (EngineVoice* voices, int numVoices, const float* ratios, juce::AudioBuffer<float>& output, int first,
                 int count) noexcept;

private:
    // A lane's steps: four zeros, which a stretch tail sample reads; then, for every run of frames
    // between loop wraps, four lead steps holding the ring slots the run starts from (what the
    // per-voice path's ring holds there) and the run's filtered frames. The cascade runs from the
    // first run's frames on; the later runs' lead steps pass through it before the states are
    // zeroed for their run, and are written afterwards.
    static constexpr int zeroSteps = 4;
    static constexpr int leadSteps = 4;
    static constexpr int firstRunStep = zeroSteps + leadSteps;
    static constexpr int maxSteps = firstRunStep + pieceLength * (maxFramesPerSample + leadSteps);

    /** Source frames filtered one after the other, from firstFrame on, at steps from firstStep. */
    struct Run
    {
        int firstFrame = 0;
        int firstStep = 0;
    };

    /** A voice's piece after the first pass, and where its frames lie in its lanes. */
    struct VoicePlan
    {
        VoicePiece piece;
        PieceFrames frames;
        VoicePiece::PerSample<int> readAt; // step of frame idx - 1; 0 (the zeros) for a silent sample
        std::array<Run, pieceLength + 1> runs;
        std::array<int, pieceLength> resets; // first steps of the runs after the first
        int numRuns = 0;
        int numSteps = 0;
        std::array<int, 2> lanes { -1, -1 };
    };

    void renderPiece (EngineVoice* voices, int numVoices, const float* ratios, juce::AudioBuffer<float>& output,
                      int first, int count) noexcept;
    void planRuns (EngineVoice& voice, VoicePlan& plan) noexcept;
    void assignLanes (EngineVoice* voices, int numVoices) noexcept;
    CascadeBatch::Run gatherInput (const SourceView& source, const VoicePlan& plan, int channel) noexcept;
    float* rowOf (int lane) noexcept { return rows.data() + (size_t) lane * maxSteps; }
    void readRuns (const VoicePlan& plan, float* row, std::array<float, 4>& ring) noexcept;
    void readFrames (EngineVoice& voice, VoicePlan& plan) noexcept;
    void shiftPieces (EngineVoice* voices, int numVoices, int pieceCount) noexcept;

    std::vector<VoicePlan> plans;
    std::vector<VoiceToStep> playing; // the voices that play a piece, in pool order
    std::vector<CascadeBatch::Lane> lanes;
    std::vector<CascadeBatch::Run> laneRuns; // each lane's first run of frames
    std::vector<float> rows;                 // each lane's filtered frames, maxSteps per lane
    std::vector<int> laneOwners;             // voice × 2 + channel of each lane
    std::vector<int> sortedVoices;           // the voices that play, longest run of steps first
    std::vector<int> sortedSteps;            // and their steps
    std::vector<PitchShifter::Job> shifts;   // of the stretched voices that play a whole piece
    CascadeBatch cascade;
};
} // namespace qv
