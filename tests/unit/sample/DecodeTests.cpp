/*
 * Decodes audio files through decodeAudioFile and compares the resulting record, or the error
 * text, with what went into the file; two further tests hand buffers straight to computePeaks. The
 * files come from three sources: the framework's own writers, bytes assembled or damaged by hand,
 * and a synthetic format whose signal is described by a struct and which can fail on request. Real
 * files pass through decodeWithBasicFormats and synthetic ones through decodeSynthetic, and both
 * hand back sample and error side by side. Where a codec is lossless the comparison is exact;
 * where it is not, length, mean, level and pitch stand in for it. The tests share no state, so
 * they can run in any order.
 */
#include "SampleTestSupport.h"

#include "engine/AudioFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace qv
{
namespace
{
using test::SyntheticSignal;

// Outcome of one decode: on success the sample is set and the error is empty, on failure the
// sample is null and the error holds the text a user would see.
struct Decoded
{
    std::shared_ptr<SampleData> sample;
    juce::String error;
};

// Builds a new format manager for each call, so no registration carries over between decodes. A
// failed decode is returned, not reported as a test failure, which lets the tests of good and of
// bad files share this helper.
Decoded decodeWithBasicFormats (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    Decoded result;
    result.sample = decodeAudioFile (formats, file, result.error);
    return result;
}

// The file on disk holds only placeholder text, since the audio comes from the SyntheticFormat
// built around the signal. It has to exist all the same: a missing path ends in "File not found"
// before any format is asked.
Decoded decodeSynthetic (SyntheticSignal signal, const juce::String& fileName = "generated.qvsynth")
{
    test::TempFolder folder;
    const auto file = folder.file (fileName);
    file.replaceWithText ("generated");
    juce::AudioFormatManager formats;
    // The manager takes ownership of the format, so there is no matching delete. With nothing else
    // registered, no other codec can claim the file.
    formats.registerFormat (new test::SyntheticFormat (std::move (signal)), true);
    Decoded result;
    result.sample = decodeAudioFile (formats, file, result.error);
    return result;
}

// Used both to build the tone and to check its mean. With it the left channel runs from -0.3 to
// 0.1 and the right from -0.2 to 0.
constexpr double toneOffset = -0.1;

/** One stereo second of a 440 Hz sine, 0.2 peak on the left and 0.1 on the right, both riding on
    -0.1: negative and positive samples, so every decoder's sign handling is exercised. */
juce::AudioBuffer<float> makeStereoTone (double sampleRate)
{
    // As many frames as the rate make exactly one second, hence 440 whole cycles. The sine then
    // averages to zero, and the buffer's mean is the offset alone.
    auto buffer = test::makeSine (440.0, sampleRate, (int) sampleRate, 0.2f, 2);
    // Halved before the offset is added; the other way round the offset would be halved too, and
    // the right channel's mean would be -0.05 instead of -0.1.
    buffer.applyGain (1, 0, buffer.getNumSamples(), 0.5f);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::add (buffer.getWritePointer (ch), (float) toneOffset, buffer.getNumSamples());

    return buffer;
}

// Sums in double, because adding up to 96000 floats in single precision could lose the 1e-5 that
// callers test for. n must be above zero, as the sum is divided by it.
double mean (const float* x, int n)
{
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
        sum += x[i];

    return sum / n;
}

/** RMS of the signal around its mean. */
double acRms (const float* x, int n)
{
    // Taking the mean out first keeps the offset out of the level. For the left channel the result
    // is 0.2 / sqrt (2), about 0.141; a plain RMS would give sqrt (0.02 + 0.01), about 0.173.
    const double m = mean (x, n);
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
        sum += (x[i] - m) * (x[i] - m);

    return std::sqrt (sum / n);
}

// Round trip through each codec: write the tone, decode it, check the record. The audio is judged
// by mean, level and pitch, because Ogg Vorbis is lossy and cannot match sample by sample.
TEST (Decode, formatsDecodeTheirAudioWithLengthRateDepthAndLevel)
{
    // These instances only write; the decode registers its own set. The table below keeps pointers
    // to them, and the checks compare those pointers to single out Ogg Vorbis.
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        juce::AudioFormat* format;
        const char* fileName;
        int bits;
        double rate;
        // Allowed error of mean and RMS. One 16-bit step is 1 / 32768, about 3.1e-5, and fits
        // within 1e-4; 24-bit steps are far below 1e-5; the lossy codec gets 0.02.
        double levelTolerance;
    };

    const Case cases[] = {
        { &wav, "tone.wav", 24, 48000.0, 1.0e-5 },
        { &aiff, "tone.aiff", 16, 44100.0, 1.0e-4 },
        { &flac, "tone.flac", 24, 96000.0, 1.0e-5 },
        { &ogg, "tone.ogg", 16, 44100.0, 0.02 },
    };

    test::TempFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto source = makeStereoTone (c.rate);
        const auto file = folder.file (c.fileName);
        ASSERT_TRUE (test::writeAudioFile (*c.format, file, source, c.rate, c.bits, 8));

        const auto decoded = decodeWithBasicFormats (file);
        // ASSERT leaves the test on a null sample, which the next line would dereference.
        ASSERT_NE (decoded.sample, nullptr) << decoded.error;
        const auto& sample = *decoded.sample;
        EXPECT_TRUE (decoded.error.isEmpty());
        EXPECT_EQ (sample.buffer.getNumChannels(), 2);
        // The lossless codecs must return the exact frame count. Vorbis codes in blocks, so its
        // length may be off by up to 2048 frames.
        EXPECT_NEAR (sample.buffer.getNumSamples(), source.getNumSamples(), c.format == &ogg ? 2048 : 0);
        EXPECT_EQ (sample.sampleRate, c.rate);
        EXPECT_EQ (sample.numChannels, 2u);
        EXPECT_EQ (sample.name, "tone");
        EXPECT_EQ (sample.path, file.getFullPathName());
        // Decoding does no pitch detection: the tone is 440 Hz, which is note 69, and the record
        // still says 60.
        EXPECT_EQ (sample.rootNote, 60);
        EXPECT_FALSE (sample.hasLoop);
        // 1024 buckets with a minimum and a maximum each, whatever the length of the sample.
        EXPECT_EQ (sample.overview.size(), 2048u);

        // Vorbis stores no bit depth, so the 16 in its row serves the writer alone.
        if (c.format != &ogg)
        {
            EXPECT_EQ (sample.bitsPerSample, (uint32_t) c.bits);
        }

        // Measures only frames that both buffers have, as the Vorbis length may differ from the
        // source.
        const int n = juce::jmin (sample.buffer.getNumSamples(), source.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
        {
            // A decoder that took signed samples for unsigned ones would move the mean away from
            // -0.1, even if the level came out right.
            EXPECT_NEAR (mean (sample.buffer.getReadPointer (ch), n), toneOffset, c.levelTolerance) << ch;
            EXPECT_NEAR (acRms (sample.buffer.getReadPointer (ch), n), (ch == 0 ? 0.2 : 0.1) / std::sqrt (2.0), c.levelTolerance)
                << ch;
        }

        // Pitch catches what mean and RMS cannot: samples in the wrong order or at the wrong
        // spacing.
        EXPECT_NEAR (test::dominantFrequency (sample.buffer.getReadPointer (0), n, c.rate), 440.0, 1.0);
    }
}

// The WAV serves as the reference. Both files are written from the same float buffer at the same
// depth and both codecs are lossless, so the decoded floats must be equal, not merely close.
TEST (Decode, flacHoldsExactlyTheSignedValuesOfTheSameWav)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    test::TempFolder folder;
    const auto source = makeStereoTone (44100.0);

    for (const int bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        const auto wavFile = folder.file ("tone" + juce::String (bits) + ".wav");
        const auto flacFile = folder.file ("tone" + juce::String (bits) + ".flac");
        ASSERT_TRUE (test::writeAudioFile (wav, wavFile, source, 44100.0, bits));
        ASSERT_TRUE (test::writeAudioFile (flac, flacFile, source, 44100.0, bits, 5));

        const auto fromWav = decodeWithBasicFormats (wavFile);
        const auto fromFlac = decodeWithBasicFormats (flacFile);
        ASSERT_NE (fromWav.sample, nullptr) << fromWav.error;
        ASSERT_NE (fromFlac.sample, nullptr) << fromFlac.error;
        const auto& expected = fromWav.sample->buffer;
        const auto& decoded = fromFlac.sample->buffer;
        // Asserted first, because the loop below indexes both buffers by the FLAC's frame count.
        ASSERT_EQ (decoded.getNumSamples(), expected.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
        {
            // Equality alone would also hold if both decodes lost the negative half. The left
            // channel reaches about -0.3 and the right about -0.2, so each has to go below -0.15.
            EXPECT_LT (juce::FloatVectorOperations::findMinimum (decoded.getReadPointer (ch), decoded.getNumSamples()),
                       -0.15f);
            // ASSERT stops at the first differing frame instead of reporting up to 44100 of them
            // per channel.
            for (int i = 0; i < decoded.getNumSamples(); ++i)
                ASSERT_EQ (decoded.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " frame " << i;
        }
    }
}

/** Silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, stereo): a header and all-zero side
    information, which a decoder turns into 1152 frames of silence each. */
juce::MemoryBlock makeSilentMp3 (int numFrames)
{
    // Length of one frame without padding: 144 * 128000 / 44100 = 417.96, rounded down.
    constexpr size_t frameBytes = 417;
    // The second argument zero-fills the block, which already supplies everything except the four
    // header bytes of each frame.
    juce::MemoryBlock block (frameBytes * (size_t) numFrames, true);

    for (int f = 0; f < numFrames; ++f)
    {
        // The header is repeated at every multiple of 417 bytes, since a decoder expects each
        // frame to begin with its own.
        auto* frame = static_cast<juce::uint8*> (block.getData()) + frameBytes * (size_t) f;
        frame[0] = 0xff;
        frame[1] = 0xfb;
        frame[2] = 0x90;
        frame[3] = 0x00;
    }

    return block;
}

// The file name has its extension in capitals, so this also covers matching extensions without
// regard to case.
TEST (Decode, mp3IsAmongTheBasicFormats)
{
    test::TempFolder folder;
    const auto file = folder.file ("Silence.MP3");
    const auto bytes = makeSilentMp3 (40);
    ASSERT_TRUE (test::writeBytes (file, bytes.getData(), bytes.getSize()));

    const auto decoded = decodeWithBasicFormats (file);
    ASSERT_NE (decoded.sample, nullptr) << decoded.error;
    EXPECT_EQ (decoded.sample->sampleRate, 44100.0);
    EXPECT_EQ (decoded.sample->buffer.getNumChannels(), 2);
    // 40 frames of 1152 make 46080 samples. The tolerance of 2304 leaves room for a decoder that
    // drops or adds up to two frames at the ends.
    EXPECT_NEAR (decoded.sample->buffer.getNumSamples(), 40 * 1152, 2 * 1152);
    // This overload of getMagnitude looks at all channels together, so one non-zero sample
    // anywhere fails the check.
    EXPECT_EQ (decoded.sample->buffer.getMagnitude (0, decoded.sample->buffer.getNumSamples()), 0.0f);
}

TEST (Decode, upperCaseExtensionIsAudio)
{
    test::TempFolder folder;
    const auto file = folder.file ("KICK.WAV");
    ASSERT_TRUE (test::writeWav (file, test::makeSine (100.0, 44100.0, 4410), 44100.0, 16));

    const auto decoded = decodeWithBasicFormats (file);
    ASSERT_NE (decoded.sample, nullptr) << decoded.error;
    // The name is the file name without its extension, with its case kept.
    EXPECT_EQ (decoded.sample->name, "KICK");
    EXPECT_EQ (decoded.sample->buffer.getNumSamples(), 4410);
}

// The record's numChannels tells what the file has, while the buffer holds at most two channels:
// six channels give numChannels 6 and a stereo buffer.
TEST (Decode, monoStaysMonoAndSixChannelsKeepTheFirstTwo)
{
    test::TempFolder folder;
    const auto monoFile = folder.file ("mono.wav");
    ASSERT_TRUE (test::writeWav (monoFile, test::makeSine (200.0, 44100.0, 1000), 44100.0, 16));
    const auto mono = decodeWithBasicFormats (monoFile);
    ASSERT_NE (mono.sample, nullptr);
    EXPECT_EQ (mono.sample->buffer.getNumChannels(), 1);
    EXPECT_EQ (mono.sample->numChannels, 1u);

    juce::AudioBuffer<float> six (6, 1000);

    // Each channel holds its own constant, from 0.125 to 0.75, so a decoded value tells which
    // channel it came from.
    for (int ch = 0; ch < 6; ++ch)
        juce::FloatVectorOperations::fill (six.getWritePointer (ch), 0.125f * (float) (ch + 1), 1000);

    const auto sixFile = folder.file ("surround.wav");
    ASSERT_TRUE (test::writeWav (sixFile, six, 48000.0, 24));
    const auto decoded = decodeWithBasicFormats (sixFile);
    ASSERT_NE (decoded.sample, nullptr) << decoded.error;
    EXPECT_EQ (decoded.sample->buffer.getNumChannels(), 2);
    EXPECT_EQ (decoded.sample->numChannels, 6u);
    // The first two channels arrive as they are. A mix of all six would show up as another value,
    // such as their average of 0.4375.
    EXPECT_NEAR (decoded.sample->buffer.getSample (0, 500), 0.125f, 1.0e-6f);
    EXPECT_NEAR (decoded.sample->buffer.getSample (1, 500), 0.25f, 1.0e-6f);
}

// One generated signal covers the limits on length and channels, the replacement of a missing
// sample rate, the cleaning of non-finite values and the peaks made from the result.
TEST (Decode, overlongSixChannelRatelessFileIsCappedCleanedAndDescribed)
{
    constexpr juce::int64 cap = maxSampleFrames;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    SyntheticSignal signal;
    signal.channels = 6;
    signal.frames = cap + 5000;
    signal.sampleRate = 0.0;
    signal.bitsPerSample = 32;
    // valueAt answers for these frames alone. Were it asked for the rest, its final return of 1.0
    // would also land below the cap, and the maximum of 0.75 checked further down could not hold.
    signal.markedFrames = { 0, 1, 2, cap / 2, cap - 1, cap, cap + 4999 };
    signal.valueAt = [=] (int channel, juce::int64 frame) -> float {
        if (frame == 0)
            return channel == 0 ? nan : inf;
        if (frame == 1)
            return channel == 0 ? -inf : 0.5f;
        if (frame == 2)
            return channel == 0 ? 0.25f : -nan;
        if (frame == cap / 2)
            return 0.75f;
        if (frame == cap - 1)
            return -1.0f;
        return 1.0f; // beyond the cap
    };

    const auto decoded = decodeSynthetic (signal);
    ASSERT_NE (decoded.sample, nullptr) << decoded.error;
    const auto& sample = *decoded.sample;
    const auto& buffer = sample.buffer;

    EXPECT_EQ (buffer.getNumChannels(), 2);
    // Written as a number and not as cap, so a change of maxSampleFrames fails here.
    EXPECT_EQ (buffer.getNumSamples(), 23040000);
    EXPECT_EQ (sample.numChannels, 6u);
    // The signal claims a rate of 0; the decode replaces it with 44100.
    EXPECT_EQ (sample.sampleRate, 44100.0);
    EXPECT_EQ (sample.bitsPerSample, 32u);
    EXPECT_EQ (sample.name, "generated");

    // Non-finite values become 0 one sample at a time. In frame 1 the left channel's -inf turns to
    // 0 while the right channel keeps its 0.5.
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 1), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 1), 0.5f);
    EXPECT_EQ (buffer.getSample (0, 2), 0.25f);
    EXPECT_EQ (buffer.getSample (1, 2), 0.0f);
    EXPECT_EQ (buffer.getSample (0, (int) cap - 1), -1.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        // From the cap on, valueAt returns 1.0, so a single frame read too far would lift the
        // maximum above 0.75.
        const auto range = buffer.findMinMax (ch, 0, buffer.getNumSamples());
        EXPECT_EQ (range.getStart(), -1.0f);
        EXPECT_EQ (range.getEnd(), 0.75f);
    }

    // Bucket b covers frames [b * n / 1024, (b + 1) * n / 1024): the first holds frame 2's mean
    // 0.25 / 2 and frame 1's 0.5 / 2, the last ends on the final -1; nothing from beyond the cap.
    ASSERT_EQ (sample.overview.size(), 2048u);
    EXPECT_EQ (sample.overview[0], 0.0f);
    EXPECT_EQ (sample.overview[1], 0.25f);
    // A bucket spans 23040000 / 1024 = 22500 frames, so bucket 512 starts at frame 11520000, which
    // is cap / 2. Both channels are 0.75 there, and so is their mean.
    EXPECT_EQ (sample.overview[2 * 512], 0.0f);
    EXPECT_EQ (sample.overview[2 * 512 + 1], 0.75f);
    // The last bucket, 1023, has its minimum at index 2046 and its maximum at 2047. The maximum
    // stays 0 because nothing in the bucket is positive.
    EXPECT_EQ (sample.overview[2046], -1.0f);
    EXPECT_EQ (sample.overview[2047], 0.0f);
}

// A file that is not found is named by its full path; the later failures give the file name alone.
TEST (Decode, errorTextsNameTheFile)
{
    test::TempFolder folder;
    const auto missing = folder.file ("gone.wav");
    EXPECT_EQ (decodeWithBasicFormats (missing).error, "File not found: " + missing.getFullPathName());
    // A folder exists but is not a file, and gets the same text as a missing one.
    EXPECT_EQ (decodeWithBasicFormats (folder.get()).error, "File not found: " + folder.get().getFullPathName());
    // A default-constructed File has an empty path, so the message ends right after the colon and
    // the space.
    EXPECT_EQ (decodeWithBasicFormats (juce::File()).error, "File not found: ");

    const auto text = folder.file ("notes.txt");
    text.replaceWithText ("not audio");
    EXPECT_EQ (decodeWithBasicFormats (text).error, "Unsupported or unreadable audio file: notes.txt");

    const auto zeroBytes = folder.file ("zero.wav");
    ASSERT_TRUE (zeroBytes.create());
    EXPECT_EQ (decodeWithBasicFormats (zeroBytes).error, "Unsupported or unreadable audio file: zero.wav");

    const auto noFrames = folder.file ("no frames.wav");
    ASSERT_TRUE (test::writeWav (noFrames, juce::AudioBuffer<float> (1, 0), 44100.0, 16));
    // Unlike the zero-byte file above, this one has a valid header. The format is recognised and
    // the complaint is about its lack of frames.
    EXPECT_EQ (decodeWithBasicFormats (noFrames).error, "Empty audio file: no frames.wav");

    SyntheticSignal failing;
    failing.frames = 1000;
    failing.failure = SyntheticSignal::Failure::readReportsFailure;
    const auto failed = decodeSynthetic (failing, "broken.qvsynth");
    // A read that fails yields no sample at all, not the part read so far.
    EXPECT_EQ (failed.sample, nullptr);
    EXPECT_EQ (failed.error, "Failed reading audio data from: broken.qvsynth");

    SyntheticSignal noChannels;
    // Zero channels count as empty even though the signal claims 1000 frames.
    noChannels.channels = 0;
    noChannels.frames = 1000;
    EXPECT_EQ (decodeSynthetic (noChannels, "silent.qvsynth").error, "Empty audio file: silent.qvsynth");
}

// Running out of memory has to end in a null sample and a text. An exception leaving
// decodeAudioFile would fail the test.
TEST (Decode, runningOutOfMemoryIsAnError)
{
    SyntheticSignal signal;
    signal.frames = 1000;
    signal.failure = SyntheticSignal::Failure::outOfMemory;
    const auto decoded = decodeSynthetic (signal, "huge.qvsynth");
    EXPECT_EQ (decoded.sample, nullptr);
    EXPECT_EQ (decoded.error, "Not enough memory to load: huge.qvsynth");
}

/** Valid files of each codec with their headers cut short or overwritten, and one codec's file
    under another's extension. */
TEST (Decode, truncatedCorruptAndRenamedFilesAreUnreadable)
{
    test::TempFolder folder;
    const auto tone = test::makeSine (440.0, 44100.0, 22050, 0.5f, 2);
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    const auto wavFile = folder.file ("good.wav");
    const auto flacFile = folder.file ("good.flac");
    const auto oggFile = folder.file ("good.ogg");
    ASSERT_TRUE (test::writeAudioFile (wav, wavFile, tone, 44100.0, 16));
    ASSERT_TRUE (test::writeAudioFile (flac, flacFile, tone, 44100.0, 16));
    ASSERT_TRUE (test::writeAudioFile (ogg, oggFile, tone, 44100.0, 16, 4));

    struct Damage
    {
        juce::File source;
        const char* name;
        size_t keepBytes; // 0 keeps every byte
        int overwriteAt;  // -1 leaves the bytes as they are
    };

    // The last two rows leave the bytes intact and change only the name. They must fail as well:
    // the extension decides which codec is tried, and a FLAC or Ogg file is not a WAV.
    const Damage damages[] = {
        { wavFile, "cut header.wav", 30, -1 }, { wavFile, "riff only.wav", 12, -1 },
        { wavFile, "no fmt.wav", 0, 12 },      { flacFile, "cut header.flac", 20, -1 },
        { flacFile, "bad magic.flac", 0, 0 },  { oggFile, "cut header.ogg", 40, -1 },
        { oggFile, "bad page.ogg", 0, 0 },     { flacFile, "flac renamed.wav", 0, -1 },
        { oggFile, "ogg renamed.wav", 0, -1 },
    };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.name);
        auto bytes = test::readBytes (damage.source);
        // Ensures that each cut removes something and each overwrite stays inside the file: the
        // longest cut keeps 40 bytes, and the furthest overwrite ends before byte 20.
        ASSERT_GT (bytes.getSize(), 64u);

        if (damage.keepBytes > 0)
            bytes.setSize (damage.keepBytes);

        // Replaces eight bytes from the offset on, for example bytes 12 to 19 for "no fmt.wav". A
        // cut would have been made before this, so an entry that used both would need keepBytes to
        // reach past the overwritten bytes.
        if (damage.overwriteAt >= 0)
            for (size_t i = (size_t) damage.overwriteAt; i < (size_t) damage.overwriteAt + 8; ++i)
                bytes[i] = (char) 0x5a;

        const auto file = folder.file (damage.name);
        ASSERT_TRUE (test::writeBytes (file, bytes.getData(), bytes.getSize()));
        const auto decoded = decodeWithBasicFormats (file);
        EXPECT_EQ (decoded.sample, nullptr);
        EXPECT_EQ (decoded.error, juce::String ("Unsupported or unreadable audio file: ") + damage.name);
    }
}

/** Files whose headers promise more audio than they hold, where the framework's readers would
    hand out silence past the end: the frames that load are those the file holds, value for value. */
TEST (Decode, aFileCutShortLoadsOnlyTheFramesItHolds)
{
    test::TempFolder folder;
    const auto tone = makeStereoTone (48000.0);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    struct Cut
    {
        juce::AudioFormat& format;
        const char* name;
        int bits;
        int heldFrames;
        int tornBytes; // of the frame after the last one held
    };

    // A torn frame must be dropped whole. A 24-bit stereo frame has 6 bytes, so 4 extra bytes hold
    // the left sample and a third of the right; a 16-bit frame has 4, so 2 extra bytes hold the
    // left sample only.
    const Cut cuts[] = {
        { wav, "16 bit.wav", 16, 1000, 0 },
        { wav, "24 bit, torn frame.wav", 24, 20000, 4 },
        { wav, "float, two chunks.wav", 32, 40000, 0 },
        { aiff, "16 bit, torn frame.aiff", 16, 777, 2 },
    };

    for (const auto& cut : cuts)
    {
        SCOPED_TRACE (cut.name);
        const auto full = folder.file (juce::String ("full ") + cut.name);
        ASSERT_TRUE (test::writeAudioFile (cut.format, full, tone, 48000.0, cut.bits));
        // The uncut file goes through the same decode and serves as the reference, so the
        // conversion to float cancels out and only the length is in question.
        const auto complete = decodeWithBasicFormats (full);
        ASSERT_NE (complete.sample, nullptr);

        auto bytes = test::readBytes (full);
        const auto bytesPerFrame = (size_t) (2 * cut.bits / 8);
        // Whatever is not audio counts as header, which assumes that nothing follows the audio
        // data. For 16 bits the audio is 48000 * 4 = 192000 bytes.
        const auto header = bytes.getSize() - (size_t) tone.getNumSamples() * bytesPerFrame;
        ASSERT_LT (header, 200u);
        // The header is left as written and still promises 48000 frames. The first row keeps it
        // plus 1000 * 4 bytes.
        bytes.setSize (header + (size_t) cut.heldFrames * bytesPerFrame + (size_t) cut.tornBytes);

        const auto file = folder.file (cut.name);
        ASSERT_TRUE (test::writeBytes (file, bytes.getData(), bytes.getSize()));
        const auto decoded = decodeWithBasicFormats (file);
        ASSERT_NE (decoded.sample, nullptr) << decoded.error;
        ASSERT_EQ (decoded.sample->buffer.getNumSamples(), cut.heldFrames);
        ASSERT_EQ (decoded.sample->buffer.getNumChannels(), 2);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (decoded.sample->buffer.getReadPointer (ch),
                                    complete.sample->buffer.getReadPointer (ch), sizeof (float) * (size_t) cut.heldFrames),
                       0);
    }

    // A header that claims 4 GB before 19,000 bytes of 16-bit stereo: 4,750 frames.
    std::vector<juce::int16> ramp (2 * 4750);
    // Runs upwards from -30000 in steps of 7. From index 8967 on the value passes 32767 and the
    // cast wraps it round; both files carry the same words, so the comparison is unaffected.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (juce::int16) (i * 7 - 30000);
    const auto claimsMuch = folder.file ("claims 4 GB.wav");
    // The size given to the header is 4294967280 bytes, while 9500 words, or 19000 bytes, follow
    // it.
    const auto claim = test::wavFile (2, 44100, 16, false, 0xfffffff0u, ramp.data(), ramp.size() * 2);
    ASSERT_TRUE (test::writeBytes (claimsMuch, claim.getData(), claim.getSize()));
    const auto honest = folder.file ("honest.wav");
    const auto exact = test::wavFile (2, 44100, 16, false, (juce::uint32) ramp.size() * 2, ramp.data(), ramp.size() * 2);
    ASSERT_TRUE (test::writeBytes (honest, exact.getData(), exact.getSize()));

    const auto decoded = decodeWithBasicFormats (claimsMuch);
    const auto reference = decodeWithBasicFormats (honest);
    ASSERT_NE (decoded.sample, nullptr) << decoded.error;
    ASSERT_NE (reference.sample, nullptr) << reference.error;
    ASSERT_EQ (decoded.sample->buffer.getNumSamples(), 4750);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (decoded.sample->buffer.getReadPointer (ch),
                                reference.sample->buffer.getReadPointer (ch), sizeof (float) * 4750),
                   0);
    EXPECT_EQ (decoded.sample->overview, reference.sample->overview);

    // What is allocated for it before reading is bounded by the file's size, not by its claim.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const AudioFileReader reader (formats, claimsMuch);
    ASSERT_TRUE (reader.isValid());
    // A 16-bit stereo frame takes 4 bytes. The whole file is divided, header included, so the
    // bound lies at or slightly above the 4750 frames really held.
    EXPECT_EQ (reader.getMaxFrames(), (juce::int64) claim.getSize() / 4);

    // One second promised, nothing there.
    const auto noData = folder.file ("promises a second.wav");
    // 192000 bytes are 48000 frames of 4 bytes, one second. No audio pointer is passed, so the
    // file ends with its header.
    const auto promise = test::wavFile (2, 48000, 16, false, 192000);
    ASSERT_TRUE (test::writeBytes (noData, promise.getData(), promise.getSize()));
    const auto empty = decodeWithBasicFormats (noData);
    EXPECT_EQ (empty.sample, nullptr);
    EXPECT_EQ (empty.error, "Empty audio file: promises a second.wav");
}

/** Float files may hold any finite value: those beyond 2^24 are limited to it, so that the engine's
    arithmetic cannot overflow; every value below it, floats scaled to the 24-bit integer range
    included, loads exactly. */
TEST (Decode, hugeFiniteValuesAreLimitedAndRealOnesKept)
{
    constexpr float limit = 16777216.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Value in the file and value expected after loading. The limit is tried from both sides:
    // nextafter gives 16777218, which is limited, while 2^24 itself stays. 1.0e-40 is denormal and
    // must not be flushed to zero. NaN and infinity are not finite, so they become 0 and not the
    // limit.
    const std::pair<float, float> cases[] = {
        { 3.0e38f, limit },
        { -3.0e38f, -limit },
        { 1.0e30f, limit },
        { -1.0e30f, -limit },
        { std::numeric_limits<float>::max(), limit },
        { std::nextafter (limit, inf), limit },
        { limit, limit },
        { -limit, -limit },
        { 8388608.0f, 8388608.0f },
        { -8388607.0f, -8388607.0f },
        { 100.0f, 100.0f },
        { -1.5f, -1.5f },
        { 1.0e-40f, 1.0e-40f },
        { nan, 0.0f },
        { -inf, 0.0f },
    };

    std::vector<float> values;
    // One mono frame per case, so frame i of the decoded buffer answers cases[i].
    for (const auto& c : cases)
        values.push_back (c.first);

    test::TempFolder folder;
    const auto file = folder.file ("extremes.wav");
    const auto bytes = test::wavFile (1, 48000, 32, true, (juce::uint32) (values.size() * 4), values.data(),
                                      values.size() * 4);
    ASSERT_TRUE (test::writeBytes (file, bytes.getData(), bytes.getSize()));

    const auto decoded = decodeWithBasicFormats (file);
    ASSERT_NE (decoded.sample, nullptr) << decoded.error;
    ASSERT_EQ (decoded.sample->buffer.getNumSamples(), (int) std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (decoded.sample->buffer.getSample (0, (int) i), cases[i].second) << "value " << cases[i].first;
}

// Fewer frames than buckets: 100 frames spread over 1024 buckets, so neighbouring buckets share a
// frame and none is left empty.
TEST (Peaks, everyBucketCoversAFrameAndStartsAtZero)
{
    juce::AudioBuffer<float> buffer (2, 100);

    for (int i = 0; i < 100; ++i)
    {
        buffer.setSample (0, i, 0.5f + 0.001f * (float) i);
        buffer.setSample (1, i, 0.1f);
    }

    const auto peaks = computePeaks (buffer);
    ASSERT_EQ (peaks.size(), 2048u);

    for (int b = 0; b < 1024; ++b)
    {
        // With n = 100 the bucket holds exactly frame b * 100 / 1024.
        const int frame = b * 100 / 1024;
        // The minimum is 0 although all samples are positive, because each bucket's range is taken
        // to include zero.
        EXPECT_EQ (peaks[(size_t) (2 * b)], 0.0f) << b;
        // The channels are averaged before the peak is taken: frame 0 gives (0.5 + 0.1) / 2 = 0.3.
        // The last bucket, 1023, maps to frame 99.
        EXPECT_FLOAT_EQ (peaks[(size_t) (2 * b + 1)], (0.5f + 0.001f * (float) frame + 0.1f) * 0.5f) << b;
    }
}

TEST (Peaks, bucketsSplitTheFramesEvenly)
{
    // 4096 frames: bucket b covers frames 4b..4b+3; a ramp from -1 to 1 gives each bucket its own
    // extremes.
    juce::AudioBuffer<float> buffer (1, 4096);

    for (int i = 0; i < 4096; ++i)
        buffer.setSample (0, i, -1.0f + 2.0f * (float) i / 4095.0f);

    const auto peaks = computePeaks (buffer);

    for (int b = 0; b < 1024; ++b)
    {
        // The ramp only rises, so a bucket's first frame is its lowest and its last frame the
        // highest.
        const float first = buffer.getSample (0, 4 * b), last = buffer.getSample (0, 4 * b + 3);
        // Zero belongs to each range here too. Bucket 0 runs from -1 to about -0.9985, and its
        // peaks are -1 and 0.
        EXPECT_EQ (peaks[(size_t) (2 * b)], juce::jmin (0.0f, first)) << b;
        EXPECT_EQ (peaks[(size_t) (2 * b + 1)], juce::jmax (0.0f, last)) << b;
    }

    // An empty buffer still gives the full 2048 values, all zero, so a caller can index the result
    // without checking its size.
    EXPECT_EQ (computePeaks (juce::AudioBuffer<float>()), std::vector<float> (2048, 0.0f));
}
} // namespace
} // namespace qv
