#pragma once

#include "engine/EngineSettings.h"
#include "engine/EngineVoice.h"
#include "engine/HeldNoteStack.h"
#include "engine/SampleData.h"
#include "engine/SampleHandOver.h"
#include "engine/VoiceAllocation.h"
#include "engine/VoiceBatchRender.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv
{
/** The sample player: 40 voices playing the current sample chromatically from MIDI, with glide,
    pitch drop, stealing and a lock-free sample hand-over from the message thread. */
class VoiceEngine
{
public:
    static constexpr int numVoices = voicePoolSize;
    static constexpr int releaseSlots = SampleHandOver::releaseSlots;
    static constexpr int stealFadeSamples = EngineVoice::stealFadeSamples;
    static_assert (SampleHandOver::heldBackSlots == numVoices, "one held-back slot per voice");

    /** How the voices are rendered. Both give the same output to the bit.
        - batched (the default): every voice's first pass, then the cascades of all voices and
          channels side by side in SIMD lanes, then each voice's interpolation, shifter and mix;
        - perVoice: one voice after another, each source frame through the voice's own cascade and
          each output sample's frame read at once. It takes any number of source frames per output
          sample, so a segment the batched render has no room for goes this way. */
    enum class RenderPath
    {
        batched,
        perVoice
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

    EngineSettings settings;                 // written on the audio thread before each block
    std::atomic<int> rootNote { 60 };        // stored by the message thread
    std::atomic<int> activeVoiceCount { 0 }; // published for the editor after each block
    std::atomic<int> lastPlayedNote { -1 };
    std::atomic<float> lastVelocity { 0.0f };

private:
    /** Audio thread: the keys and clocks the note rules read. */
    struct NoteState
    {
        HeldNoteStack heldNotes;
        int glideSourceNote = -1;
        uint64_t noteCounter = 1; // start stamp of the next voice
        int64_t sampleClock = 0;  // output samples since reset
        int64_t lastNoteOffClock = -1000000;
    };

    /** Audio thread: pitch bend and the per-sample tune-and-bend ratios of a block. */
    struct PitchState
    {
        juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> bend { 0.0 };
        std::vector<float> ratios;
    };

    // VoiceEngine.cpp: the block
    void handleEventsOfEmptyBlock (const juce::MidiBuffer& midi) noexcept;
    void fillRatios (int first, int end, double tune) noexcept;
    void renderAllVoices (juce::AudioBuffer<float>& output, int first, int count) noexcept;
    void publishVoiceState() noexcept;

    // VoiceNotes.cpp: MIDI and the note rules
    void handleMidiEvent (const juce::uint8* data, int numBytes) noexcept;
    void noteOn (int note, float velocity) noexcept;
    void noteOnGlide (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void returnToHeldNote (int note) noexcept;
    void releaseAllVoices (bool allowTail) noexcept;
    void startNewVoice (int note, float velocity, double startSemis, double targetSemis) noexcept;

    VoicePool voices;
    RenderPath renderPath = RenderPath::batched;
    VoiceBatchRender batchRender;
    SampleHandOver handOver;
    double sampleRate = 44100.0;
    PitchState pitch;
    NoteState notes;
};
} // namespace qv
