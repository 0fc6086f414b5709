#pragma once

#include "engine/CascadeBatch.h"
#include "engine/CubicInterpolation.h"
#include "engine/EngineSettings.h"
#include "engine/HeldNoteStack.h"
#include "engine/PitchShifter.h"
#include "engine/SampleData.h"
#include "engine/VoiceBatchRender.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv
{
/** One voice of the engine's pool: the sample it plays, its envelope, pitch state, the
    band-limiting filter that follows its playback rate and its stretch shifter. Plain data driven
    by qv::VoiceEngine on the audio thread. */
struct EngineVoice
{
    static constexpr int numSections = CascadeBatch::numSections;

    using Section = CascadeSection;

    std::shared_ptr<SampleData> sample;   // kept after the voice ends, until it is reused
    juce::ADSR envelope;
    double position = 0.0;                // read position, source frames
    double baseRatio = 1.0;               // source rate / output rate
    double glideSemis = 0.0;
    double glideTarget = 0.0;
    double glideStep = 0.0;               // semitones per output sample; 0 = not gliding
    double dropOffset = 0.0;
    double dropStep = 0.0;
    double dropDepth = 0.0;
    float velocityGain = 1.0f;
    float stealGain = 1.0f;
    int note = -1;
    bool active = false;
    bool released = false;
    bool stolen = false;
    uint64_t startStamp = 0;
    CascadeBatch::Sections aaSections {};
    std::array<CascadeBatch::States, 2> aaZ1 {}, aaZ2 {};
    double aaCutoff = -1.0;               // Hz of the current design; -1 = none
    std::array<std::array<float, 4>, 2> ring {};   // filtered source frames, indexed by frame & 3
    int nextFilterFrame = 0;
    PitchShifter shifter;
    bool stretch = false;
    int tailRemaining = -1;               // shifter tail after the source end; -1 = not started

    /** Sounding: active and not fading out after a steal. */
    bool isSounding() const noexcept { return active && ! stolen; }

    /** Starts a note on the given sample. Audio thread. */
    void startVoice (const std::shared_ptr<SampleData>& newSample, int newNote, float velocity,
                     double startSemis, double targetSemis, const EngineSettings& settings,
                     double outputRate, uint64_t stamp) noexcept;

    /** Glides an active voice to a new note from wherever its pitch is now. Audio thread. */
    void retargetVoice (int newNote, double targetSemis, const EngineSettings& settings, double outputRate) noexcept;

    /** Envelope release (allowTail) or the 144-sample steal fade. Audio thread. */
    void releaseVoice (bool allowTail) noexcept;

    /** Low-pass cascade for a playback rate; redesigned only on a cutoff change of 1 % or more.
        Audio thread. */
    void designAntiAliasFilter (double rate, double sourceRate) noexcept;

    /** Passes every source frame from nextFilterFrame up to frame `upTo` through the cascade.
        Audio thread. */
    void filterSamples (int upTo, const float* channel0, const float* channel1, int frameCount, bool stereo) noexcept;

    /** One value through the six sections of one channel. Audio thread. */
    double filterSample (int channel, double value) noexcept;

    /** Zeroes the cascade's states of both channels. Audio thread. */
    void clearFilterStates() noexcept;

private:
    void startPitchDrop (const EngineSettings& settings, double outputRate) noexcept;
    void startEnvelope (const EngineSettings& settings, double outputRate) noexcept;
};

/** The sample player: 40 voices playing the current sample chromatically from MIDI, with glide,
    pitch drop, stealing and a lock-free sample hand-over from the message thread. */
class VoiceEngine
{
public:
    static constexpr int numVoices = 40;
    static constexpr int releaseSlots = 8;
    static constexpr int stealFadeSamples = 144;

    /** How the voices are rendered: the cascades of all voices side by side (the default), or
        each voice on its own, one sample at a time (the reference the batched render matches to
        the bit). */
    enum class RenderPath
    {
        batched,
        scalarReference
    };

    /** Message thread (or the offline renderer's thread). Allocates nothing yet. */
    VoiceEngine();

    /** Message thread: releases every sample reference still held. */
    ~VoiceEngine();

    /** Host's prepareToPlay (never concurrent with a render). Allocates the per-block storage. */
    void prepare (double newSampleRate, int maximumBlockSize);

    /** Host's prepareToPlay, through prepare: silences every voice and forgets held keys. */
    void reset() noexcept;

    /** Message thread: hands a new sample to the audio thread (empty = no sample). Never blocks
        the audio thread; waits for it only while a block is taking over a sample. */
    void setSample (std::shared_ptr<SampleData> newSample);

    /** Audio thread: clears the output and renders the voices into it, split at the MIDI events.
        Settings that are not finite act as their defaults. */
    void renderNextBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi) noexcept;

    /** Audio thread, between blocks. */
    void setRenderPath (RenderPath path) noexcept { renderPath = path; }

    EngineSettings settings;                  // written on the audio thread before each block
    std::atomic<int> rootNote { 60 };         // stored by the message thread
    std::atomic<int> activeVoiceCount { 0 };  // published for the editor after each block
    std::atomic<int> lastPlayedNote { -1 };
    std::atomic<float> lastVelocity { 0.0f };

private:
    // Hand-over
    void takePendingSample() noexcept;
    void parkSampleForRelease (std::shared_ptr<SampleData>& sample) noexcept;
    void retireUnderFlag (std::shared_ptr<SampleData>& sample) noexcept;
    void holdBack (std::shared_ptr<SampleData>& sample) noexcept;
    bool tryTakeSwapFlag() noexcept;
    void releaseSwapFlag() noexcept;

    // MIDI and notes
    void handleMidiEvent (const juce::uint8* data, int numBytes) noexcept;
    void noteOn (int note, float velocity) noexcept;
    void noteOnGlide (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void returnToHeldNote (int note) noexcept;
    void releaseAllVoices (bool allowTail) noexcept;
    void stealForPolyLimit() noexcept;
    void stealAllSounding() noexcept;
    void startNewVoice (int note, float velocity, double startSemis, double targetSemis) noexcept;
    EngineVoice* findVoiceToUse() noexcept;
    EngineVoice* findNewestHeldVoice() noexcept;
    void publishVoiceState() noexcept;

    // Rendering
    void handleEventsOfEmptyBlock (const juce::MidiBuffer& midi) noexcept;
    void fillRatios (int first, int end, double tune) noexcept;
    void renderAllVoices (juce::AudioBuffer<float>& output, int first, int count) noexcept;
    void renderVoice (EngineVoice& voice, juce::AudioBuffer<float>& output, int first, int count) noexcept;

    std::array<EngineVoice, numVoices> voices;
    std::shared_ptr<SampleData> currentSample;
    std::shared_ptr<SampleData> pendingSample;
    bool pendingValid = false;
    std::atomic<int> swapFlag { 0 };
    std::array<std::shared_ptr<SampleData>, releaseSlots> releaseQueue;
    int releaseCount = 0;
    // Audio-thread only: retired samples that found the flag busy or the queue full, passed to
    // the queue at the next successful take so the audio thread does not free them.
    std::array<std::shared_ptr<SampleData>, numVoices> heldBackSamples;
    int heldBackCount = 0;
    double sampleRate = 44100.0;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> pitchBend { 0.0 };
    std::vector<float> ratioBuffer;
    RenderPath renderPath = RenderPath::batched;
    VoiceBatchRender batchRender;
    uint64_t noteCounter = 1;
    HeldNoteStack heldNotes;
    int glideSourceNote = -1;
    int64_t sampleClock = 0;
    int64_t lastNoteOffClock = -1000000;
};
} // namespace qv
