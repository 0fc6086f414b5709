#pragma once

#include "engine/AdsrEnvelope.h"
#include "engine/AntiAliasCascade.h"
#include "engine/EngineSettings.h"
#include "engine/PitchShifter.h"
#include "engine/SampleData.h"
#include "engine/Units.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace qv
{
/** One voice of the engine's pool: the sample it plays, its envelope, pitch state, the
    band-limiting filter that follows its playback rate and its stretch shifter. Plain data driven
    by qv::VoiceEngine on the audio thread. */
struct EngineVoice
{
    static constexpr int stealFadeSamples = 144;

    /** The glide towards the note's pitch, in semitones from the root. */
    struct Glide
    {
        double semis = 0.0;
        double target = 0.0;
        double step = 0.0; // semitones per output sample; 0 = not gliding
    };

    /** The pitch drop at the start of a note: falls from 0 to -depth semitones. */
    struct PitchDrop
    {
        double offset = 0.0;
        double step = 0.0;
        double depth = 0.0;
    };

    /** 2^(semitones / 12) of glide plus drop, computed again only when they have moved. */
    struct PitchFactor
    {
        double semis = std::numeric_limits<double>::quiet_NaN(); // of the factor below; none yet
        double factor = 1.0;

        double of (double semisNow) noexcept
        {
            if (semisNow != semis)
            {
                semis = semisNow;
                factor = semitonesToRatio (semisNow);
            }
            return factor;
        }
    };

    /** Source frames after the cascade, kept for the cubic read around the position. */
    struct FilteredFrames
    {
        std::array<std::array<float, 4>, 2> ring {}; // indexed by frame & 3
        int next = 0;                                // first frame not yet filtered
    };

    std::shared_ptr<SampleData> sample; // kept after the voice ends, until it is reused
    AdsrEnvelope envelope;
    double position = 0.0;  // read position, source frames
    double baseRatio = 1.0; // source rate / output rate
    Glide glide;
    PitchDrop drop;
    PitchFactor pitch;
    float velocityGain = 1.0f;
    float stealGain = 1.0f;
    int note = -1;
    bool active = false;
    bool released = false;
    bool stolen = false;
    uint64_t startStamp = 0;
    AntiAliasCascade antiAlias;
    FilteredFrames filtered;
    PitchShifter shifter;
    bool stretch = false;
    int tailRemaining = -1; // shifter tail after the source end; -1 = not started

    /** Sounding: active and not fading out after a steal. */
    bool isSounding() const noexcept { return active && ! stolen; }

    /** Starts a note on the given sample. Audio thread. */
    void startVoice (const std::shared_ptr<SampleData>& newSample, int newNote, float velocity, double startSemis,
                     double targetSemis, const EngineSettings& settings, double outputRate, uint64_t stamp) noexcept;

    /** Glides an active voice to a new note from wherever its pitch is now. Audio thread. */
    void retargetVoice (int newNote, double targetSemis, const EngineSettings& settings, double outputRate) noexcept;

    /** Envelope release (allowTail) or the 144-sample steal fade. Audio thread. */
    void releaseVoice (bool allowTail) noexcept;

private:
    void startPitchDrop (const EngineSettings& settings, double outputRate) noexcept;
    void startEnvelope (const EngineSettings& settings, double outputRate) noexcept;
};
} // namespace qv
