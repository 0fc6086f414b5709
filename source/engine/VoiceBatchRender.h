#pragma once

#include "engine/CascadeBatch.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace qv
{
struct EngineVoice;

/** The voice render with the anti-alias cascades of all voices and channels run side by side.
    Each block segment is rendered in pieces of up to pieceLength output samples, in three passes:
    every voice moves through its envelope, fade, glide, drop, loop wraps and positions and notes
    which source frames its cascade must filter; the batch cascade filters them all; every voice,
    in pool order, then interpolates, shifts and mixes as the one-voice-at-a-time render does. The
    output is the same to the bit. Audio thread, except prepare. */
class VoiceBatchRender
{
public:
    static constexpr int pieceLength = 64;
    // Frames one output sample can make a cascade filter: a loop wrap restarts it 96 frames before
    // the new position and reads up to 2 frames ahead; without a wrap, at most the rate cap of 64.
    static constexpr int maxFramesPerSample = 99;

    /** Sizes the plans and the cascade storage for a pool of voices. Allocates. */
    void prepare (int numVoices);

    /** Whether the storage holds what these voices can filter: once prepared, unless a STRETCH
        voice's source plays faster than maxFramesPerSample frames per output sample (a source
        rate of about a hundred times the output's), which only the one-voice render takes. */
    bool canRender (const EngineVoice* voices, int numVoices) const noexcept;

    /** Renders the voices over [first, first + count) of the output, adding to it; `ratios` holds
        the block's per-sample pitch multipliers. Never allocates. */
    void render (EngineVoice* voices, int numVoices, const float* ratios, juce::AudioBuffer<float>& output, int first,
                 int count) noexcept;

private:
    template <typename T>
    using PerSample = std::array<T, pieceLength>;

    /** What the first pass leaves for the last, per output sample of a voice. */
    struct VoicePlan
    {
        PerSample<int> historyAt; // where frame idx - 1 is in the channel's history; 0: four zeros
        PerSample<float> t;       // read position between idx and idx + 1
        PerSample<float> gain;
        PerSample<bool> beforeEnd;           // false: a stretch tail sample, no source read
        std::array<int, pieceLength> resets; // cascade steps before which a loop wrap zeroes its states
        // Between resets the filtered frames follow on from each other: run r starts at runStarts[r].
        std::array<int, pieceLength + 1> runStarts;
        int numResets = 0;
        int numSamples = 0; // samples the voice sounds in this piece
        int totalFrames = 0;
        std::array<int, 2> lanes { -1, -1 };
    };

    void planVoice (EngineVoice& voice, VoicePlan& plan, const float* ratios, int first, int count) noexcept;
    void assignLanes (EngineVoice* voices, int numVoices) noexcept;
    void gatherInput (const EngineVoice& voice, const VoicePlan& plan, int channel) noexcept;
    void buildHistory (const VoicePlan& plan, const double* filtered, std::array<float, 4>& ring) noexcept;
    void interpolate (const VoicePlan& plan, PerSample<float>& into) const noexcept;
    void mixVoice (EngineVoice& voice, const VoicePlan& plan, juce::AudioBuffer<float>& output, int first) noexcept;

    std::vector<VoicePlan> plans;
    std::vector<CascadeBatch::Lane> lanes;
    std::vector<int> laneOwners; // voice × 2 + channel of each lane
    // One channel of a voice's filtered frames in the piece, run after run, each run led by the
    // four ring slots it starts from; the first four values stay zero.
    std::vector<float> history;
    std::array<PerSample<float>, 2> values;
    CascadeBatch cascade;
};
} // namespace qv
