// Note storms through the batched render and the per-voice path: the same output
// sample for sample, to the bit, on every SIMD target this build carries.
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstring>

namespace qv::test
{
namespace
{
struct StormCase
{
    const char* name;
    double outputRate;
    int blockSize;
    int outputChannels;
    int sampleChannels;
    double sampleRate;
    int frames;
    int loopStart, loopEnd; // loopEnd 0: one-shot sample
    int glideMode;
    bool stretch;
    bool dropOn;
    bool mono;
    bool oneShot;
    int voices;
    int total;           // samples rendered
    uint64_t pinnedHash; // of the output as the render played it before it was reworked for speed
};

void PrintTo (const StormCase& c, std::ostream* os)
{
    *os << c.name;
}

/** A few partials with a slow wobble, different per channel. */
std::shared_ptr<SampleData> makeStormSample (const StormCase& c)
{
    juce::AudioBuffer<float> audio (c.sampleChannels, c.frames);
    for (int ch = 0; ch < c.sampleChannels; ++ch)
        for (int i = 0; i < c.frames; ++i)
        {
            const double t = i / c.sampleRate;
            const double f = 110.0 * (ch + 1);
            const double v = std::sin (juce::MathConstants<double>::twoPi * f * t)
                             + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 7.3 * f * t + ch)
                             + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 31.0 * f * t);
            audio.setSample (ch, i, (float) (0.3 * v * (1.0 + 0.5 * std::sin (3.0 * t))));
        }
    auto sample = makeSample (std::move (audio), c.sampleRate);
    sample->hasLoop = c.loopEnd > 0;
    sample->loopStart = c.loopStart;
    sample->loopEnd = c.loopEnd;
    return sample;
}

/** Notes over the whole MIDI range (the top reaching the rate cap), releases, bends and now and
    then all notes off or sound off. */
std::vector<TimedEvent> makeStormEvents (int total, int seed)
{
    std::vector<TimedEvent> events;
    juce::Random random (seed);
    std::vector<int> held;
    for (int64_t at = 0; at < total; at += 1 + random.nextInt (160))
    {
        const int kind = random.nextInt (100);
        if (kind < 45)
        {
            const int note = random.nextInt (128);
            events.push_back (noteOnAt (at, note, 1 + random.nextInt (127)));
            held.push_back (note);
        }
        else if (kind < 80 && ! held.empty())
        {
            const auto which = (size_t) random.nextInt ((int) held.size());
            events.push_back (noteOffAt (at, held[which]));
            held.erase (held.begin() + (long) which);
        }
        else if (kind < 97)
        {
            events.push_back (bendAt (at, random.nextInt (16384)));
        }
        else
        {
            events.push_back (controllerAt (at, random.nextBool() ? 123 : 120));
            held.clear();
        }
    }
    return events;
}

juce::AudioBuffer<float> renderStorm (const StormCase& c, VoiceEngine::RenderPath path, const std::vector<TimedEvent>& events)
{
    VoiceEngine engine;
    engine.prepare (c.outputRate, c.blockSize);
    engine.setRenderPath (path);
    engine.rootNote = 60;
    auto& s = engine.settings;
    s.attack = 2.0f;
    s.decay = 80.0f;
    s.sustain = 0.7f;
    s.release = 60.0f;
    s.pbRange = 12;
    s.glideMode = c.glideMode;
    s.glideTime = 30.0f;
    s.dropOn = c.dropOn;
    s.dropSemis = 7;
    s.dropTime = 40.0f;
    s.mono = c.mono;
    s.voices = c.voices;
    s.oneShot = c.oneShot;
    s.stretch = c.stretch;
    s.tuneFine = 13.0f;
    engine.setSample (makeStormSample (c));
    return renderEvents (engine, events, c.total, c.blockSize, c.outputChannels);
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
    {
        const float x = a.getSample (channel, i), y = b.getSample (channel, i);
        if (std::memcmp (&x, &y, sizeof (float)) != 0)
            return i;
    }
    return -1;
}

double energy (const juce::AudioBuffer<float>& a)
{
    double sum = 0.0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            sum += (double) a.getSample (c, i) * a.getSample (c, i);
    return sum;
}

class BatchedRenderStorm : public ::testing::TestWithParam<StormCase>
{
protected:
    void TearDown() override { hwy::SetSupportedTargetsForTest (0); }
};

TEST_P (BatchedRenderStorm, matchesTheReferenceToTheBitOnEveryTarget)
{
    const auto& c = GetParam();
    const auto events = makeStormEvents (c.total, (int) c.outputRate + c.blockSize);
    const auto reference = renderStorm (c, VoiceEngine::RenderPath::perVoice, events);
    ASSERT_GT (energy (reference), 1.0) << "the storm must sound";

    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        SCOPED_TRACE (hwy::TargetName (target));
        const auto batched = renderStorm (c, VoiceEngine::RenderPath::batched, events);
        for (int ch = 0; ch < c.outputChannels; ++ch)
            EXPECT_EQ (firstDifference (reference, batched, ch), -1) << "channel " << ch;
    }
}

TEST_P (BatchedRenderStorm, outputHashesAsPinned)
{
    const auto& c = GetParam();
    const auto events = makeStormEvents (c.total, (int) c.outputRate + c.blockSize);
    EXPECT_EQ (bitHashOf (renderStorm (c, VoiceEngine::RenderPath::perVoice, events)), c.pinnedHash);
}

// name, output rate, block, out ch, sample ch, sample rate, frames, loop start, loop end, glide,
// stretch, drop, mono, one-shot, voices, samples, hash
const StormCase stormCases[] = {
    { "polyLoopedStereoAt48k", 48000.0, 512, 2, 2, 48000.0, 30000, 2000, 29000, 0, false, false, false, false, 16,
      24000, 2029546079679539265ull },
    { "rateCapShortLoopAt44k", 44100.0, 64, 2, 2, 96000.0, 4000, 100, 180, 0, false, true, false, false, 16, 12000,
      12009372786832508507ull },
    { "oneShotMonoIntoMonoOut", 96000.0, 7, 1, 1, 22050.0, 9000, 0, 0, 0, false, false, false, true, 12, 16000,
      3072156565569343436ull },
    { "legatoGlideWithDrop", 48000.0, 1, 2, 1, 44100.0, 20000, 500, 19000, 1, false, true, true, false, 16, 9000,
      3343947105195149059ull },
    { "alwaysGlideStereo", 44100.0, 7, 2, 2, 48000.0, 6000, 0, 0, 2, false, true, false, false, 8, 14000,
      15335001782296396232ull },
    { "stretchLoopedStereo", 48000.0, 64, 2, 2, 44100.0, 12000, 300, 11000, 0, true, true, false, false, 16, 16000,
      2295736678408929317ull },
    { "stretchOneShotTails", 96000.0, 512, 2, 1, 96000.0, 3000, 0, 0, 2, true, false, false, true, 16, 30000,
      18170167933915423211ull },
    { "stealsInAFullPool", 44100.0, 512, 2, 1, 44100.0, 8000, 50, 90, 0, false, false, false, false, 16, 20000,
      5636647716705677187ull },
    { "tinyLoopMonoOutStereoSample", 48000.0, 1, 1, 2, 32000.0, 400, 10, 60, 0, false, false, false, false, 6, 6000,
      4095848290451145263ull },
    { "stretchLegatoAt44k", 44100.0, 1, 2, 2, 44100.0, 15000, 1000, 14000, 1, true, true, true, false, 16, 7000,
      7146845245063770724ull },
    { "stretchFromASourceFarFasterThanTheOutput", 48000.0, 64, 2, 1, 9600000.0, 120000, 0, 0, 0, true, false, false,
      false, 4, 4000, 8673620862710045563ull },
};

std::string caseName (const ::testing::TestParamInfo<StormCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P (NoteStorms, BatchedRenderStorm, ::testing::ValuesIn (stormCases), caseName);
} // namespace
} // namespace qv::test
