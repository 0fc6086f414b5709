// A print sounds like the instrument: the playback sample's edits, the engine settings, the lofi
// stage and the output gain all show in the printed file.
#include "VaultTestHelpers.h"

#include "AudioMeasure.h"
#include "TestFiles.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace qv
{
namespace
{
constexpr double rate = 48000.0;
constexpr double toneHz = 261.63; // note 60, the detected root

/** What a printed token sounds like, measured over its steady part. */
struct PrintedSound
{
    int frames = 0;
    double rms = 0.0;
    double hz = 0.0;
    size_t levels = 0;
};

void setParameter (QuorvelProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Loads a one-second sine, applies a change, prints the token and measures the file. */
PrintedSound printAfter (const std::function<void (QuorvelProcessor&)>& change)
{
    const test::ScopedVaultFolder vault;
    test::TempFolder folder;
    const auto file = folder.file ("Tone.wav");
    EXPECT_TRUE (test::writeWav (file, test::makeSine (toneHz, rate, (int) rate, 0.5f), rate));

    QuorvelProcessor processor;
    EXPECT_TRUE (processor.loadSampleFile (file).wasOk());
    change (processor);

    juce::String path;
    const auto printed = processor.printToken (&path);
    EXPECT_TRUE (printed.wasOk()) << printed.getErrorMessage();
    const auto wav = test::readWav (juce::File (path));

    PrintedSound sound;
    sound.frames = wav.frames();
    const int steadyStart = 2400, steadyLength = 16384;
    if (sound.frames < steadyStart + steadyLength)
        return sound;
    const float* steady = wav.audio.getReadPointer (0, steadyStart);
    sound.rms = test::rms (steady, steadyLength);
    sound.hz = test::dominantFrequency (steady, steadyLength, rate);
    sound.levels = std::set<float> (steady, steady + steadyLength).size();
    return sound;
}
} // namespace

TEST (PrintSound, editsEngineSettingsLofiAndGainShowInThePrintedFile)
{
    const auto plain = printAfter ([] (QuorvelProcessor&) {});
    ASSERT_GT (plain.frames, (int) rate);
    EXPECT_NEAR (plain.hz, toneHz, 1.0);
    EXPECT_NEAR (plain.rms, 0.5 / std::sqrt (2.0), 0.01);
    EXPECT_GT (plain.levels, 1000u);

    // The playback sample's edits: trimmed to its first half, the note ends half a second sooner.
    const auto trimmed = printAfter ([] (QuorvelProcessor& p) { p.setTrimRange (0.0, 0.5 * rate); });
    EXPECT_NEAR (plain.frames - trimmed.frames, 0.5 * rate, 0.02 * rate);

    // Engine settings: an octave up.
    const auto tuned = printAfter ([] (QuorvelProcessor& p) { setParameter (p, "tuneCoarse", 12.0f); });
    EXPECT_NEAR (tuned.hz, 2.0 * toneHz, 2.0);

    // The lofi stage: 4-bit linear steps are multiples of 1/8.
    const auto crushed = printAfter ([] (QuorvelProcessor& p) {
        setParameter (p, "lofiOn", 1.0f);
        setParameter (p, "lofiBits", 4.0f);
        setParameter (p, "lofiHardBits", 1.0f);
    });
    EXPECT_LE (crushed.levels, 17u);

    // The output gain.
    const auto quieter = printAfter ([] (QuorvelProcessor& p) { setParameter (p, "outputGain", -12.0f); });
    EXPECT_NEAR (test::toDecibels (quieter.rms / plain.rms), -12.0, 0.1);
}
} // namespace qv
