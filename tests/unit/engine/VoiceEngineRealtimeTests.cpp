// Real-time safety: no allocation on the audio thread, and samples handed over from the message
// thread are never freed on the audio thread.
#include "EngineTestHelpers.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qv::test
{
namespace
{
// Thread-local, so each thread answers for itself. Single-threaded tests raise it around a render
// call to play the audio thread's part and must lower it again, or later frees on the test thread
// would be counted against the audio thread.
thread_local bool onAudioThread = false;
// Both counters live for the whole process and keep their values from one test to the next, so
// tests compare with a count taken beforehand or set it to zero first. They are atomic because two
// threads can free samples at once.
std::atomic<int> samplesFreed { 0 };
std::atomic<int> samplesFreedOnAudioThread { 0 };

/** Allocates samples like std::make_shared (one block with the count) and records where they die. */
template <typename T>
struct FreeTrackingAllocator
{
    using value_type = T;
    FreeTrackingAllocator() = default;
    template <typename U>
    FreeTrackingAllocator (const FreeTrackingAllocator<U>&) noexcept
    {}
    T* allocate (std::size_t n) { return std::allocator<T>().allocate (n); }
    void deallocate (T* p, std::size_t n) noexcept
    {
        ++samplesFreed;
        if (onAudioThread)
            ++samplesFreedOnAudioThread;
        std::allocator<T>().deallocate (p, n);
    }
    template <typename U>
    bool operator== (const FreeTrackingAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!= (const FreeTrackingAllocator<U>&) const noexcept
    {
        return false;
    }
};

// The constant level identifies the sample: the output shows which hand-over is playing.
std::shared_ptr<SampleData> makeTrackedSample (int frames, float value)
{
    auto sample = std::allocate_shared<SampleData> (FreeTrackingAllocator<SampleData>());
    sample->buffer.setSize (1, frames);
    for (int i = 0; i < frames; ++i)
        sample->buffer.setSample (0, i, value);
    sample->sampleRate = engineRate;
    return sample;
}

/** A block's worth of MIDI: a storm of notes, note-offs, a bend and, now and then, a controller. */
juce::MidiBuffer makeStorm (int variant, int blockSize)
{
    juce::MidiBuffer midi;
    // Seeded with the variant, so a given variant yields the same storm in each run and a failure
    // can be repeated.
    juce::Random random (variant);
    for (int i = 0; i < 24; ++i)
    {
        const int at = random.nextInt (blockSize);
        const int note = 30 + random.nextInt (60);
        // Velocity starts at 1 because a note-on with velocity 0 counts as a note-off in MIDI.
        if (random.nextBool())
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))), at);
        else
            midi.addEvent (juce::MidiMessage::noteOff (1, note), at);
    }
    midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), random.nextInt (blockSize));
    // Variants 0 and 10 get all notes off (123), 5 and 15 get all sound off (120); the others keep
    // their voices running into the next block.
    if (variant % 5 == 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, variant % 2 == 0 ? 123 : 120, 0), random.nextInt (blockSize));
    return midi;
}
} // namespace

TEST (VoiceEngineRealtime, thousandBlocksOfStormsStealsBendsAndHandOversAllocateNothing)
{
    constexpr int blockSize = 256;
    VoiceEngine engine;
    engine.setSample (makeTrackedSample (3000, 0.5f));

    std::vector<juce::MidiBuffer> storms;
    for (int v = 0; v < 16; ++v)
        storms.push_back (makeStorm (v, blockSize));
    juce::AudioBuffer<float> block (2, blockSize);

    int64_t allocations = 0, deallocations = 0;
    for (int b = 0; b < 1000; ++b)
    {
        // Host and message-thread work, not counted: a prepare now and then, each followed by a
        // block whose first events press and release a key.
        juce::MidiBuffer midi (storms[(size_t) (b % 16)]);
        if (b % 250 == 0)
        {
            engine.prepare (engineRate, blockSize);
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
        }
        if (b % 25 == 0)
            engine.setSample (makeTrackedSample (1000 + b, 0.25f));
        EngineSettings s;
        s.voices = 1 + b % 16;
        s.mono = (b / 100) % 4 == 3;
        s.glideMode = (b / 50) % 3;
        s.stretch = (b / 70) % 2 == 1;
        s.oneShot = (b / 90) % 2 == 1;
        s.dropOn = b % 3 == 0;
        s.release = 30.0f;
        const AllocationScope scope;
        engine.settings = s;
        engine.renderNextBlock (block, midi);
        allocations += scope.allocations();
        deallocations += scope.deallocations();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (deallocations, 0);
}

TEST (VoiceEngineHandOver, onlyTheLastOfNineHandOversBetweenTwoBlocksPlays)
{
    VoiceEngine engine;
    engine.prepare (engineRate, 512);
    engine.settings = flatSettings();
    juce::AudioBuffer<float> block (1, 512);
    engine.renderNextBlock (block, {});

    const int freedBefore = samplesFreed.load();
    for (int k = 1; k <= 9; ++k)
        engine.setSample (makeTrackedSample (48000, 0.1f * (float) k));
    EXPECT_EQ (samplesFreed.load() - freedBefore, 8) << "each replaced hand-over is released at once, on this thread";

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    engine.renderNextBlock (block, midi);
    EXPECT_NEAR (block.getSample (0, 500), 0.9f, 1.0e-5);
}

TEST (VoiceEngineHandOver, replacedSamplesAreReleasedOnTheMessageThread)
{
    VoiceEngine engine;
    engine.prepare (engineRate, 512);
    engine.settings = flatSettings();
    juce::AudioBuffer<float> block (1, 512);
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);

    engine.setSample (makeTrackedSample (100, 0.5f));
    onAudioThread = true;
    engine.renderNextBlock (block, note); // takes the first sample, plays it to its end
    onAudioThread = false;
    engine.setSample (makeTrackedSample (100, 0.25f));
    const int freedBefore = samplesFreed.load();
    onAudioThread = true;
    engine.renderNextBlock (block, note); // the voice gives up the first sample: it is parked
    onAudioThread = false;
    EXPECT_EQ (samplesFreedOnAudioThread.load(), 0);
    EXPECT_EQ (samplesFreed.load(), freedBefore);
    engine.setSample ({});
    EXPECT_EQ (samplesFreed.load(), freedBefore + 1) << "the next hand-over empties the queue here";
}

TEST (VoiceEngineHandOver, samplesBeyondAFullReleaseQueueWaitForItInsteadOfBeingFreedOnTheAudioThread)
{
    samplesFreedOnAudioThread = 0;
    VoiceEngine engine;
    engine.prepare (engineRate, 512);
    engine.settings = flatSettings();
    engine.settings.voices = 16;
    juce::AudioBuffer<float> block (1, 512);
    const auto renderOnAudioThread = [&] (const juce::MidiBuffer& midi) {
        onAudioThread = true;
        engine.renderNextBlock (block, midi);
        onAudioThread = false;
    };
    const auto noteOn = [] (int note) {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        return midi;
    };

    // Twelve voices, each holding the last reference to a sample of its own.
    constexpr int samples = 12;
    for (int k = 0; k < samples; ++k)
    {
        engine.setSample (makeTrackedSample (48000, 0.01f * (float) (k + 1)));
        renderOnAudioThread (noteOn (40 + k));
    }
    engine.setSample (makeTrackedSample (48000, 0.5f));
    const int freedBefore = samplesFreed.load();

    // All sound off, then twelve new notes reuse the voices: eleven samples are given up in one
    // block, beyond the eight queue slots (the twelfth, just replaced, is queued already).
    juce::MidiBuffer allSoundOff;
    allSoundOff.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    renderOnAudioThread (allSoundOff);
    juce::MidiBuffer storm;
    for (int k = 0; k < samples; ++k)
        storm.addEvent (juce::MidiMessage::noteOn (1, 70 + k, (juce::uint8) 100), 0);
    renderOnAudioThread (storm);
    EXPECT_EQ (samplesFreedOnAudioThread.load(), 0);
    EXPECT_EQ (samplesFreed.load(), freedBefore);

    // Each hand-over empties the queue here; the waiting samples move into it at the next block.
    engine.setSample (makeTrackedSample (48000, 0.25f));
    EXPECT_EQ (samplesFreed.load(), freedBefore + 8);
    renderOnAudioThread ({});
    engine.setSample (makeTrackedSample (48000, 0.25f));
    renderOnAudioThread ({});
    engine.setSample (makeTrackedSample (48000, 0.25f));
    EXPECT_EQ (samplesFreed.load(), freedBefore + samples + 1) << "every given-up sample and the replaced ones";
    EXPECT_EQ (samplesFreedOnAudioThread.load(), 0);
}

TEST (VoiceEngineHandOver, twoThousandHandOversDuringRenderingFreeNoSampleOnTheAudioThread)
{
    samplesFreedOnAudioThread = 0;
    const int freedBefore = samplesFreed.load();
    constexpr int handOvers = 2000;
    std::atomic<int> blocksRendered { 0 };
    int64_t audioAllocations = 0;
    {
        VoiceEngine engine;
        engine.prepare (engineRate, 128);
        engine.settings = flatSettings();
        engine.settings.voices = 16;

        std::vector<juce::MidiBuffer> storms;
        for (int v = 0; v < 8; ++v)
            storms.push_back (makeStorm (100 + v, 128));

        std::atomic<bool> handOversDone { false };
        std::thread audio ([&] {
            onAudioThread = true;
            juce::AudioBuffer<float> block (2, 128);
            int extraBlocks = 0;
            while (extraBlocks < 50)
            {
                const AllocationScope scope;
                engine.renderNextBlock (block, storms[(size_t) (blocksRendered.load() % 8)]);
                audioAllocations += scope.allocations() + scope.deallocations();
                ++blocksRendered;
                if (handOversDone.load())
                    ++extraBlocks;
            }
        });

        for (int i = 0; i < handOvers; ++i)
        {
            // The hand-overs must meet blocks in progress: however fast this thread runs, every
            // hundredth one waits for another block to be rendered.
            if (i % 100 == 0)
                for (const int seen = blocksRendered.load(); blocksRendered.load() == seen;)
                    std::this_thread::yield();
            engine.setSample (makeTrackedSample (400 + i % 50, 0.5f));
            if (i % 4 == 0)
                std::this_thread::yield();
        }
        handOversDone = true;
        audio.join();
    }
    EXPECT_EQ (samplesFreedOnAudioThread.load(), 0);
    EXPECT_EQ (audioAllocations, 0);
    EXPECT_EQ (samplesFreed.load() - freedBefore, handOvers) << "every sample is freed once the engine is gone";
    EXPECT_GE (blocksRendered.load(), handOvers / 100 + 50);
}
} // namespace qv::test
