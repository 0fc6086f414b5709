#pragma once

// The output chain as the benchmarks drive it, behind an interface that names no class of the
// program: ChainUnderTest.cpp is compiled once against the engine of this tree ("after") and, when
// the build is given a baseline commit, once more against that commit's engine ("before", its
// namespace renamed), so one benchmark can run both side by side on the same notes.
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace qvbench
{
struct SampleSetup
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
    bool hasLoop = false;
    int loopStart = 0;
    int loopEnd = 0;
};

struct EngineSetup
{
    double outputRate = 48000.0;
    int blockSize = 256;
    int voices = 16;
    float releaseMs = 200.0f;
    bool stretch = false;
    int rootNote = 60;
};

/** The lofi stage's settings, field for field. */
struct LofiSetup
{
    float drive = 0.0f;
    bool on = false;
    int bits = 12;
    float rate = 26040.0f;
    bool hardBits = false;
    float mix = 100.0f;
    float highPassHz = 20.0f;
    float lowPassHz = 20000.0f;
};

class EngineUnderTest
{
public:
    virtual ~EngineUnderTest() = default;
    virtual void render (juce::AudioBuffer<float>& block, const juce::MidiBuffer& midi) = 0;
    virtual int activeVoices() const = 0;
};

class LofiUnderTest
{
public:
    virtual ~LofiUnderTest() = default;
    virtual void process (juce::AudioBuffer<float>& block) = 0;
};

/** The factories of one build of the engine and lofi stage. */
struct Side
{
    const char* name; // "after", or the baseline's commit
    std::unique_ptr<EngineUnderTest> (*makeEngine) (const SampleSetup& sample, const EngineSetup& setup);
    std::unique_ptr<LofiUnderTest> (*makeLofi) (const LofiSetup& settings, double sampleRate, int blockSize,
                                                int numChannels);
};

extern const Side afterSide;
#if QV_BENCH_HAS_BEFORE
extern const Side beforeSide;
#endif
} // namespace qvbench
