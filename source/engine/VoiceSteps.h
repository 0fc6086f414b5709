#pragma once

// The steps of a voice's render that both render paths take, for a piece of up to
// VoicePiece::maxLength output samples. The first pass (loop wrap, the source end, envelope and
// steal fade, glide, drop and read position) leaves a piece that holds all the rest of the render
// needs: the per-voice path reads each frame from it at once, the batched one records from it what
// its cascades must filter. Both end the same way: the stretch shifter and the mix.
#include "engine/EngineVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace qv
{
/** Source frames per output sample at most. */
inline constexpr double maxPlaybackRate = 64.0;

/** The voice's sample as the render reads it. */
struct SourceView
{
    double sampleRate;
    int last; // last frame
    bool stereo;
    const float* channel0;
    const float* channel1; // channel0 again for a mono sample
    bool hasLoop;
    int loopWrapAt;
    double loopLength;
};

SourceView viewOf (const SampleData& source) noexcept;

/** One piece of a voice's render after its first pass. */
struct VoicePiece
{
    static constexpr int maxLength = 64;
    template <typename T>
    using PerSample = std::array<T, maxLength>;

    PerSample<int> idx; // whole source frame of the read position
    PerSample<float> t; // the read position's fraction past idx
    PerSample<float> gain;
    PerSample<uint8_t> readsSource; // 0: a stretch tail sample after the source end, which is silent
    // At the start of sample wrapAt[w] the read position wrapped back into the loop; the cascade
    // then runs again from restartFrame[w], from zeroed states.
    PerSample<int> wrapAt;
    PerSample<int> restartFrame;
    int numWraps = 0;
    int numSamples = 0; // samples the voice sounds in the piece; fewer than asked once it ends
};

/** A piece's frames before their gain: the source's left and right (the right is not read for a
    mono source). */
struct PieceFrames
{
    VoicePiece::PerSample<float> left, right;
};

/** Designs the cascade for the rate at a block segment's start; stretching, the source plays at
    its own rate and the shifter takes the pitch. */
void preparePitchForBlock (EngineVoice& v, const SourceView& source, float firstRatio) noexcept;

/** The first pass over `count` (at most maxLength) output samples, whose tune-and-bend ratios
    are ratios[0 .. count): fills the piece and moves the voice on; ends it (active = false) when
    it plays out within the piece. Each sample's steps keep their order; where nothing happens
    (a constant or linear envelope, no glide or drop moving, no wrap or end in sight) whole runs
    of samples are filled at once. */
void stepVoice (EngineVoice& v, const SourceView& source, const float* ratios, int count, VoicePiece& piece) noexcept;

/** One voice of a first pass over several: the voice, its source and where its piece goes. */
struct VoiceToStep
{
    EngineVoice* voice;
    SourceView source;
    VoicePiece* piece;
};

/** The first pass of several voices over the same samples, each as stepVoice takes it; the
    running sums of the read positions of voices whose pitch rests advance side by side, so that
    their chains of additions overlap. */
void stepVoices (VoiceToStep* voices, int numVoices, const float* ratios, int count) noexcept;

/** The last step of a piece: every frame times its gain added into the output's first channel and,
    when it has one, its second, from output sample `first` on. A mono source feeds both. */
void mixPiece (const VoicePiece& piece, const PieceFrames& frames, bool stereoSource, juce::AudioBuffer<float>& output,
               int first) noexcept;

/** The last steps of a piece: the stretch shifter (STRETCH), then the mix. */
void shiftAndMix (EngineVoice& v, const VoicePiece& piece, PieceFrames& frames, bool stereoSource,
                  juce::AudioBuffer<float>& output, int first) noexcept;
} // namespace qv
