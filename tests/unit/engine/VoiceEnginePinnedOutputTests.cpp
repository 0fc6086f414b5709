// Fixed phrases through the engine, their output hashed to the bit. The hashes were recorded from
// the render as it stood before it was reworked for speed: a faster render must play every phrase
// the same to the bit, through either render path.
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

namespace qv::test
{
namespace
{
struct PhraseCase
{
    const char* name;
    int sampleChannels;
    bool looped;
    bool stretch;
    int glideMode;
    bool dropOn;
    uint64_t pinnedHash;
};

void PrintTo (const PhraseCase& c, std::ostream* os)
{
    *os << c.name;
}

/** Two and a half seconds at 44.1 kHz of a few decaying partials, different per channel. */
std::shared_ptr<SampleData> makePhraseSample (const PhraseCase& c)
{
    constexpr double rate = 44100.0;
    const int frames = 110250;
    juce::AudioBuffer<float> audio (c.sampleChannels, frames);
    for (int ch = 0; ch < c.sampleChannels; ++ch)
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            double v = 0.0;
            for (int h = 1; h <= 5; ++h)
                v += std::sin (juce::MathConstants<double>::twoPi * (196.0 + 3.0 * ch) * h * t) / (h + ch);
            audio.setSample (ch, i, (float) (0.3 * v * std::exp (-0.4 * t)));
        }
    auto sample = makeSample (std::move (audio), rate);
    sample->hasLoop = c.looped;
    sample->loopStart = 20000;
    sample->loopEnd = 100000;
    return sample;
}

/** Sixteen keys spread over two octaves pressed one after another, a slow bend sweep, half of the
    keys let go, six new keys that steal, then all notes off. */
std::vector<TimedEvent> makePhraseEvents()
{
    std::vector<TimedEvent> events;
    for (int k = 0; k < 16; ++k)
        events.push_back (noteOnAt (37 * k, 48 + (int) std::lround (24.0 * k / 15.0), 40 + 5 * k));
    for (int b = 1; b < 36; ++b)
        events.push_back (bendAt (4096 * b + 11, (b * 2917) % 16384));
    for (int k = 0; k < 16; k += 2)
        events.push_back (noteOffAt (60000 + 101 * k, 48 + (int) std::lround (24.0 * k / 15.0)));
    for (int k = 0; k < 6; ++k)
        events.push_back (noteOnAt (70000 + 997 * k, 41 + 7 * k, 100));
    events.push_back (controllerAt (120000, 123));
    return events;
}

juce::AudioBuffer<float> renderPhrase (const PhraseCase& c, VoiceEngine::RenderPath path)
{
    VoiceEngine engine;
    engine.prepare (48000.0, 256);
    engine.setRenderPath (path);
    engine.rootNote = 60;
    auto& s = engine.settings;
    s.attack = 4.0f;
    s.decay = 300.0f;
    s.sustain = 0.6f;
    s.release = 250.0f;
    s.tuneFine = 7.0f;
    s.voices = 16;
    s.stretch = c.stretch;
    s.glideMode = c.glideMode;
    s.glideTime = 120.0f;
    s.dropOn = c.dropOn;
    s.dropSemis = 5;
    s.dropTime = 90.0f;
    engine.setSample (makePhraseSample (c));
    return renderEvents (engine, makePhraseEvents(), 150000, 256, 2);
}

class PinnedPhrase : public ::testing::TestWithParam<PhraseCase>
{};

TEST_P (PinnedPhrase, playsToTheBitAsPinnedThroughEitherRenderPath)
{
    const auto& c = GetParam();
    for (const auto path : { VoiceEngine::RenderPath::perVoice, VoiceEngine::RenderPath::batched })
    {
        const auto output = renderPhrase (c, path);
        ASSERT_GT (rms (output, 0, output.getNumSamples()), 0.01) << "the phrase must sound";
        EXPECT_EQ (bitHashOf (output), c.pinnedHash)
            << (path == VoiceEngine::RenderPath::batched ? "batched" : "per voice");
    }
}

// name, sample channels, looped, stretch, glide mode, drop, hash
const PhraseCase phraseCases[] = {
    { "repitchMonoLooped", 1, true, false, 0, false, 4801090090651337455ull },
    { "repitchStereoLooped", 2, true, false, 0, false, 13119739206747220823ull },
    { "repitchStereoOneShot", 2, false, false, 0, true, 12090993843760114444ull },
    { "legatoGlideWithDrop", 2, true, false, 1, true, 14665359387311305431ull },
    { "stretchMonoLooped", 1, true, true, 0, false, 17223804157034517927ull },
    { "stretchStereoLooped", 2, true, true, 0, false, 1423517849139815753ull },
    { "stretchAlwaysGlideWithDrop", 1, false, true, 2, true, 8747386727979406759ull },
};

std::string caseName (const ::testing::TestParamInfo<PhraseCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P (FixedPhrases, PinnedPhrase, ::testing::ValuesIn (phraseCases), caseName);
} // namespace
} // namespace qv::test
