// The voice's envelope against juce::ADSR: the same level on every sample, to the bit, whether it
// is read a sample at a time or filled in runs of any length.
#include "EngineTestHelpers.h"

#include "engine/AdsrEnvelope.h"

#include <gtest/gtest.h>

namespace qv::test
{
namespace
{
struct EnvelopeCase
{
    double sampleRate;
    float attack, decay, sustain, release; // seconds, level
};

/** A note played through its envelope: on, off during any stage, on again in the release (a
    glide's retrigger), off again. */
struct Script
{
    int noteOffAt, retriggerAt, secondOffAt, total;
};

const EnvelopeCase envelopeCases[] = {
    { 48000.0, 0.001f, 0.5f, 1.0f, 0.2f },        { 48000.0, 0.0f, 0.08f, 0.7f, 0.06f },
    { 44100.0, 0.002f, 0.0f, 0.5f, 0.001f },      { 96000.0, 0.0f, 0.0f, 0.3f, 0.3f },
    { 48000.0, 0.05f, 0.01f, 0.0f, 0.02f },       { 22050.0, 0.0f, 0.3f, 0.0f, 20.0f },
    { 48000.0, 1.0e-5f, 1.0e-5f, 0.9f, 1.0e-4f },
};

const Script scripts[] = {
    { 30, 100000, 100000, 6000 }, { 2000, 2600, 5000, 12000 }, { 1, 3, 4, 400 }, { 0, 1, 2, 300 },
    { 9000, 9100, 30000, 40000 },
};

AdsrEnvelope::Parameters parametersOf (const EnvelopeCase& c)
{
    return { c.attack, c.decay, c.sustain, c.release };
}

template <typename Envelope>
void start (Envelope& envelope, const EnvelopeCase& c)
{
    envelope.setSampleRate (c.sampleRate);
    envelope.setParameters (parametersOf (c));
    envelope.reset();
    envelope.noteOn();
}

template <typename Envelope>
void applyEventsAt (Envelope& envelope, const Script& s, int i)
{
    if (i == s.noteOffAt || i == s.secondOffAt)
        envelope.noteOff();
    if (i == s.retriggerAt)
        envelope.noteOn();
}

/** Levels sample by sample, of juce::ADSR or of ours; 0 once the envelope is idle. */
template <typename Envelope>
std::vector<float> levelsBySample (const EnvelopeCase& c, const Script& s)
{
    Envelope envelope;
    start (envelope, c);
    std::vector<float> levels;
    for (int i = 0; i < s.total; ++i)
    {
        applyEventsAt (envelope, s, i);
        const float level = envelope.getNextSample();
        levels.push_back (envelope.isActive() ? level : 0.0f);
    }
    return levels;
}

/** The same through fill(), in runs of `runLength` cut at the events. */
std::vector<float> levelsOfRuns (const EnvelopeCase& c, const Script& s, int runLength)
{
    AdsrEnvelope envelope;
    start (envelope, c);
    std::vector<float> levels ((size_t) s.total, 0.0f);
    for (int i = 0; i < s.total;)
    {
        applyEventsAt (envelope, s, i);
        int end = std::min (i + runLength, s.total);
        for (const int event : { s.noteOffAt, s.retriggerAt, s.secondOffAt })
            if (event > i && event < end)
                end = event;
        const int filled = envelope.fill (levels.data() + i, end - i);
        if (filled < end - i)
        {
            // Idle from here on: silent until the next event.
            EXPECT_FALSE (envelope.isActive());
            std::fill (levels.begin() + i + filled, levels.begin() + end, 0.0f);
        }
        i = end;
    }
    return levels;
}

int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (int) i;
    return -1;
}
} // namespace

TEST (AdsrEnvelope, everyStageMatchesJuceAdsrToTheBitSampleBySampleAndInRuns)
{
    for (const auto& c : envelopeCases)
        for (const auto& s : scripts)
        {
            SCOPED_TRACE (testing::Message() << "rate " << c.sampleRate << " A " << c.attack << " D " << c.decay
                                             << " S " << c.sustain << " R " << c.release << ", off at " << s.noteOffAt);
            const auto expected = levelsBySample<juce::ADSR> (c, s);
            EXPECT_EQ (firstDifference (levelsBySample<AdsrEnvelope> (c, s), expected), -1);
            for (const int runLength : { 1, 3, 64, 1000 })
                EXPECT_EQ (firstDifference (levelsOfRuns (c, s, runLength), expected), -1) << "runs of " << runLength;
        }
}

TEST (AdsrEnvelope, fillStopsOnTheSampleOnWhichTheReleaseEnds)
{
    AdsrEnvelope envelope;
    start (envelope, { 16.0, 0.0f, 0.0f, 1.0f, 0.25f }); // sustain 1, a release of four samples exactly
    envelope.noteOff();
    float levels[20];
    EXPECT_EQ (envelope.fill (levels, 20), 3);
    EXPECT_FALSE (envelope.isActive());
    EXPECT_EQ (levels[0], 0.75f);
    EXPECT_EQ (levels[2], 0.25f);
    EXPECT_EQ (envelope.fill (levels, 20), 0);
}
} // namespace qv::test
