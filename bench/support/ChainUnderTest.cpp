// Compiled once per side (see ChainUnderTest.h): QV_BENCH_SIDE names the side's factories and
// QV_BENCH_SIDE_NAME its label. Uses only what both the baseline's engine and this tree's offer.
#include "ChainUnderTest.h"

#include "engine/LofiProcessor.h"
#include "engine/VoiceEngine.h"

namespace qvbench
{
namespace
{
// The unnamed namespace gives each compiled side its own Engine and Lofi, so the two builds can be
// linked into one program without their names clashing.
class Engine : public EngineUnderTest
{
public:
    Engine (const SampleSetup& sampleSetup, const EngineSetup& setup)
    {
        // The audio is copied into a new record, so one SampleSetup can serve several engines and
        // need not outlive them.
        auto sample = std::make_shared<qv::SampleData>();
        sample->buffer = sampleSetup.audio;
        sample->sampleRate = sampleSetup.sampleRate;
        sample->numChannels = (uint32_t) sampleSetup.audio.getNumChannels();
        sample->hasLoop = sampleSetup.hasLoop;
        sample->loopStart = sampleSetup.loopStart;
        sample->loopEnd = sampleSetup.loopEnd;

        engine.prepare (setup.outputRate, setup.blockSize);
        // Settings not assigned here keep the defaults of the engine being compiled, so a default
        // that differs between the sides also shows in the comparison.
        engine.rootNote = setup.rootNote;
        engine.settings.voices = setup.voices;
        engine.settings.release = setup.releaseMs;
        engine.settings.stretch = setup.stretch;
        // Handed over last, once the output rate, root note and voice settings are in place.
        engine.setSample (std::move (sample));
    }

    void render (juce::AudioBuffer<float>& block, const juce::MidiBuffer& midi) override
    {
        engine.renderNextBlock (block, midi);
    }

    int activeVoices() const override { return engine.activeVoiceCount.load(); }

private:
    qv::VoiceEngine engine;
};

class Lofi : public LofiUnderTest
{
public:
    Lofi (const LofiSetup& setup, double sampleRate, int blockSize, int numChannels)
    {
        // Copied field by field because LofiSetup belongs to the benchmarks and names no program
        // type. The result is kept and passed along with every block.
        settings.drive = setup.drive;
        settings.on = setup.on;
        settings.bits = setup.bits;
        settings.rate = setup.rate;
        settings.hardBits = setup.hardBits;
        settings.mix = setup.mix;
        settings.highPassHz = setup.highPassHz;
        settings.lowPassHz = setup.lowPassHz;
        lofi.prepare (sampleRate, (juce::uint32) blockSize, numChannels);
    }

    void process (juce::AudioBuffer<float>& block) override { lofi.process (block, settings); }

private:
    qv::LofiProcessor lofi;
    qv::LofiSettings settings;
};

std::unique_ptr<EngineUnderTest> makeEngine (const SampleSetup& sample, const EngineSetup& setup)
{
    return std::make_unique<Engine> (sample, setup);
}

std::unique_ptr<LofiUnderTest> makeLofi (const LofiSetup& settings, double sampleRate, int blockSize, int numChannels)
{
    return std::make_unique<Lofi> (settings, sampleRate, blockSize, numChannels);
}
} // namespace

// A const at namespace scope is private to its source file unless first declared extern. Without
// this line the benchmarks could not link to the side declared in the header.
extern const Side QV_BENCH_SIDE;
// The initialisers follow the order of Side's members. The factories are reached only through
// these pointers, since their own names are local to this file.
const Side QV_BENCH_SIDE { QV_BENCH_SIDE_NAME, makeEngine, makeLofi };
} // namespace qvbench
