/*
 * Checks the noise source and the sample files that synthesizeSamples writes. Most tests read the
 * shared folder from renderedSamples, first its listing and format, then edge fades and single
 * frames against reference::frame. The tests of replacement and failure render into their own
 * folders and use the shared files as the byte-exact standard, so these must not be modified. The
 * noise tests come down to exact equality, since an error in the sequence would change the click,
 * snare and hat.
 */
#include "FactoryExpectations.h"
#include "TestFiles.h"
#include "library/FactorySamples.h"

#include <gtest/gtest.h>

namespace
{
using namespace qv::test::factory;

TEST (LcgNoise, firstValueIsTheSeedAdvancedOnceAndScaled)
{
    qv::LcgNoise noise;
    // The product is taken in 64 bits and masked to the low 32, the same result as unsigned 32-bit
    // wraparound.
    const uint32_t state = (uint32_t) ((0x1234ABCDull * 1664525ull + 1013904223ull) & 0xFFFFFFFFull);
    EXPECT_EQ (state, 0xEC945AC8u); // negative as a signed integer: -325821752
    // Exact comparison works because both sides round the integer to float and then divide by a
    // power of two, which adds no error. The value is about -0.1517.
    EXPECT_EQ (noise.next(), -325821752.0f / 2147483648.0f);
}

TEST (LcgNoise, matchesTheReferenceSequenceAndStaysInRange)
{
    qv::LcgNoise noise;
    reference::Noise expected;
    for (int i = 0; i < 100000; ++i)
    {
        const float value = noise.next();
        // ASSERT stops at the first difference; after that the two sequences would disagree on
        // nearly every step and flood the log.
        ASSERT_EQ (value, expected.next()) << "at " << i;
        ASSERT_GE (value, -1.0f);
        // The upper bound is inclusive: 2147483647 rounds up to 2^31 as a float, which scales to
        // exactly 1.
        ASSERT_LE (value, 1.0f);
    }
}

TEST (FactorySamples, writesTheEightFilesAndNothingElse)
{
    EXPECT_EQ (entryNames (renderedSamples()), expectedSampleNames());
}

TEST (FactorySamples, filesAreMono44100Hz24BitPcmWithoutMetadata)
{
    for (const auto& sample : expectedSamples)
    {
        SCOPED_TRACE (sample.fileName);
        const auto file = renderedSamples().getChildFile (sample.fileName);
        const auto wav = readRawWav (file);
        ASSERT_TRUE (wav.has_value());

        // Equality of the whole list is what rules out metadata, as any additional chunk would
        // lengthen it.
        EXPECT_EQ (wav->chunkIds, (std::vector<std::string> { "JUNK", "fmt ", "data" }));
        EXPECT_EQ (wav->formatTag, 1);
        EXPECT_EQ (wav->channels, 1);
        EXPECT_EQ (wav->sampleRate, 44100);
        EXPECT_EQ (wav->byteRate, 44100 * 3);
        EXPECT_EQ (wav->blockAlign, 3);
        EXPECT_EQ (wav->bitsPerSample, 24);
        EXPECT_EQ ((int) wav->frames.size(), sample.frames);

        // RIFF header 12, JUNK 8 + 52 (room for a 64-bit header), fmt 8 + 16, data 8 + 3 per frame.
        const int64_t expectedSize = 12 + 60 + 24 + 8 + 3 * (int64_t) sample.frames;
        EXPECT_EQ (wav->fileSize, expectedSize);
        EXPECT_EQ (file.getSize(), expectedSize);
        // The RIFF size field leaves out its own 4 bytes and the 4 of the tag before it.
        EXPECT_EQ ((int64_t) wav->riffSize, expectedSize - 8);
    }
}

TEST (FactorySamples, frameCountsReadBackThroughTheWavReader)
{
    juce::WavAudioFormat wav;
    for (const auto& sample : expectedSamples)
    {
        // The reader takes over the released stream, and the true argument has the format delete
        // it if no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (renderedSamples().getChildFile (sample.fileName).createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << sample.fileName;
        EXPECT_EQ (reader->lengthInSamples, sample.frames) << sample.fileName;
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
    }
}

TEST (FactorySamples, firstAndLastFramesAreExactlyZeroAndTheFadesAreLinear)
{
    for (const auto& sample : expectedSamples)
    {
        SCOPED_TRACE (sample.fileName);
        const auto wav = readRawWav (renderedSamples().getChildFile (sample.fileName));
        ASSERT_TRUE (wav.has_value());
        ASSERT_EQ ((int) wav->frames.size(), sample.frames);
        EXPECT_EQ (wav->frames.front(), 0);
        EXPECT_EQ (wav->frames.back(), 0);
        // Never louder than full scale, and within the fades never above the fade gain.
        for (int i = 0; i < 132; ++i)
        {
            // Fade gain times full scale, with two steps of slack for rounding: 4194306 at i = 66.
            // This is an upper limit on the level; the exact ramp is compared at selected frames
            // in the next test.
            const double limit = (i / 132.0) * 8388608.0 + 2.0;
            EXPECT_LE (std::abs (wav->frames[(size_t) i]), limit) << i;
            // The same index counted from the end applies the limit to the fade-out.
            EXPECT_LE (std::abs (wav->frames[(size_t) (sample.frames - 1 - i)]), limit) << i;
        }
    }
}

TEST (FactorySamples, framesMatchASecondComputationOfTheFormulas)
{
    // One step of a 24-bit sample, which turns the stored integers back into values from -1 to 1.
    constexpr double lsb = 1.0 / 8388608.0;
    for (int s = 0; s < (int) expectedSamples.size(); ++s)
    {
        const auto& sample = expectedSamples[(size_t) s];
        SCOPED_TRACE (sample.fileName);
        const auto wav = readRawWav (renderedSamples().getChildFile (sample.fileName));
        ASSERT_TRUE (wav.has_value());
        const int n = sample.frames;
        ASSERT_EQ ((int) wav->frames.size(), n);

        // The frames surround the places where the calculation changes: 131 is the last faded
        // frame, 132 the first at full level, and n - 1 - 131 the first of the fade-out. The fixed
        // indices end at 7001, below the shortest length of 9702, so a shorter sample would need
        // new ones.
        for (int i :
             { 1, 2, 57, 131, 132, 133, 500, 1000, 2345, 4321, 7001, n / 2, n - 1 - 200, n - 1 - 131, n - 1 - 7, n - 2 })
        {
            const double expected = reference::frame (s, i, n);
            const double actual = wav->frames[(size_t) i] * lsb;
            // Two steps allow for rounding to 24 bits and for the drift between a running phase
            // and the closed forms.
            EXPECT_NEAR (actual, expected, 2.0 * lsb) << "frame " << i;
        }
    }
}

TEST (FactorySamples, referenceValuesAtAFewFramesAreNotSilent)
{
    // Guards the comparison above against a reference that is zero everywhere.
    for (int s = 0; s < (int) expectedSamples.size(); ++s)
        EXPECT_GT (std::abs (reference::frame (s, 1000, expectedSamples[(size_t) s].frames)), 1.0e-3) << s;
}

TEST (FactorySamples, sameBytesOnEveryRunAndExistingFilesAreReplacedOthersKept)
{
    const qv::test::TempFolder folder;
    const auto stale = folder.file ("QV Kick SP.wav");
    // A short text under a factory name: any of it surviving, or a skipped write, breaks the byte
    // comparison below.
    ASSERT_TRUE (stale.replaceWithText ("not audio"));
    const auto unrelated = folder.file ("mine.wav");
    ASSERT_TRUE (unrelated.replaceWithText ("keep me"));

    ASSERT_TRUE (qv::synthesizeSamples (folder.get()));

    // The shared files come from a separate run in another folder, so equality also shows that
    // output does not depend on the folder or on earlier runs.
    for (const auto& sample : expectedSamples)
        EXPECT_TRUE (folder.file (sample.fileName).hasIdenticalContentTo (renderedSamples().getChildFile (sample.fileName)))
            << sample.fileName;
    EXPECT_EQ (unrelated.loadFileAsString(), "keep me");
}

TEST (FactorySamples, aFileThatCannotBeWrittenIsReportedAndTheOthersAreStillWritten)
{
    const qv::test::TempFolder folder;
    // A non-empty folder in the way of one file: it can be neither deleted nor opened for writing.
    const auto blocker = folder.file ("QV Bell C4.wav");
    ASSERT_TRUE (blocker.getChildFile ("inside").create().wasOk());

    // The result covers all files, so a single blocked one makes it false.
    EXPECT_FALSE (qv::synthesizeSamples (folder.get()));

    EXPECT_TRUE (blocker.isDirectory());
    for (const auto& sample : expectedSamples)
    {
        // The bell is row 6 and the vox row 7, so the vox file shows that writing continued after
        // the failure.
        if (juce::String (sample.fileName) != "QV Bell C4.wav")
        {
            EXPECT_TRUE (folder.file (sample.fileName).hasIdenticalContentTo (renderedSamples().getChildFile (sample.fileName)))
                << sample.fileName;
        }
    }
}

TEST (FactorySamples, aMissingFolderIsReportedAsNotWritten)
{
    const qv::test::TempFolder folder;
    EXPECT_FALSE (qv::synthesizeSamples (folder.file ("does not exist")));
    // The generator must not create the folder itself; that is left to the caller.
    EXPECT_FALSE (folder.file ("does not exist").exists());
}
} // namespace
