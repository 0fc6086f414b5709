// Compiled once per side (see ChainUnderTest.h): QV_BENCH_SIDE names the side's factories and
// QV_BENCH_SIDE_NAME its label. Uses only what both the baseline's engine and this tree's offer.
#include "ChainUnderTest.h"

#include "engine/LofiProcessor.h"
#include "engine/VoiceEngine.h"

namespace qvbench
{
namespace
{
class Engine : public EngineUnderTest
{
public:
    Engine (const SampleSpec& sampleSpec, const EngineSpec& spec)
    {
        auto sample = std::make_shared<qv::SampleData>();
        sample->buffer = sampleSpec.audio;
        sample->sampleRate = sampleSpec.sampleRate;
        sample->numChannels = (uint32_t) sampleSpec.audio.getNumChannels();
        sample->hasLoop = sampleSpec.hasLoop;
        sample->loopStart = sampleSpec.loopStart;
        sample->loopEnd = sampleSpec.loopEnd;

        engine.prepare (spec.outputRate, spec.blockSize);
        engine.rootNote = spec.rootNote;
        engine.settings.voices = spec.voices;
        engine.settings.release = spec.releaseMs;
        engine.settings.stretch = spec.stretch;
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
    Lofi (const LofiSpec& spec, double sampleRate, int blockSize, int numChannels)
    {
        settings.drive = spec.drive;
        settings.on = spec.on;
        settings.bits = spec.bits;
        settings.rate = spec.rate;
        settings.hardBits = spec.hardBits;
        settings.mix = spec.mix;
        settings.highPassHz = spec.highPassHz;
        settings.lowPassHz = spec.lowPassHz;
        lofi.prepare (sampleRate, (juce::uint32) blockSize, numChannels);
    }

    void process (juce::AudioBuffer<float>& block) override { lofi.process (block, settings); }

private:
    qv::LofiProcessor lofi;
    qv::LofiSettings settings;
};

std::unique_ptr<EngineUnderTest> makeEngine (const SampleSpec& sample, const EngineSpec& spec)
{
    return std::make_unique<Engine> (sample, spec);
}

std::unique_ptr<LofiUnderTest> makeLofi (const LofiSpec& settings, double sampleRate, int blockSize, int numChannels)
{
    return std::make_unique<Lofi> (settings, sampleRate, blockSize, numChannels);
}
} // namespace

extern const Side QV_BENCH_SIDE;
const Side QV_BENCH_SIDE { QV_BENCH_SIDE_NAME, makeEngine, makeLofi };
} // namespace qvbench
