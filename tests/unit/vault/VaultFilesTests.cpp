/*
 * Exercises the vault's file layer on real temporary folders: finding the folder, listing and
 * numbering takes, transcoding and writing WAV files, and repairing the lengths in a take's
 * header. Audio goes either from a file through transcodeTake or from a buffer through writeBuffer
 * and writeVaultWav, and is read back from disk to be compared. Both writing calls return an empty
 * string on success and a message on failure. The failure tests check that message and also what
 * is left at the destination. The scoped helpers carry the process-wide settings, so their order
 * of declaration matters.
 */
#include "VaultTestHelpers.h"

#include "AudioMeasure.h"
#include "TestFiles.h"
#include "platform/Platform.h"
#include "vault/VaultFiles.h"
#include "vault/WavLengths.h"

#include <gtest/gtest.h>

namespace qv
{
namespace
{
using test::readWav;
using test::ScopedEnvironment;
using test::ScopedFileSizeLimit;
using test::ScopedVaultFolder;
using test::TempFolder;

/** A WAV format that never makes a writer, as a broken codec or an unsupported layout would. */
struct RefusingWavFormat : juce::WavAudioFormat
{
    // Both overloads refuse, so it makes no difference whether a writer is requested by channel
    // count or by channel set. With a null result the stream still belongs to the caller, as
    // juce::AudioFormat defines it.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, const juce::AudioChannelSet&, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

// Left is 1000 Hz at 0.5 and right is 440 Hz at 0.25, so swapped, mixed or rescaled channels show
// in both pitch and peak.
juce::AudioBuffer<float> makeStereoPattern (int frames, double sampleRate)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        audio.setSample (0, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / sampleRate)));
        audio.setSample (1, i, (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate)));
    }
    return audio;
}

juce::String writeBuffer (const juce::File& destination, juce::AudioBuffer<float>& audio, double rate,
                          const VaultSettings& settings)
{
    // Passing false makes the source refer to the caller's buffer instead of copying it, so the
    // buffer has to outlive the write.
    juce::MemoryAudioSource source (audio, false);
    return writeVaultWav (destination, source, audio.getNumSamples(), audio.getNumChannels(), rate, settings);
}

// --- Folder ------------------------------------------------------------------------------------

TEST (VaultFolder, environmentVariableNamesTheFolder)
{
    const ScopedVaultFolder scope;
    EXPECT_EQ (getVaultDirectory(), scope.vault());
}

TEST (VaultFolder, emptyVariableFallsBackToTheMusicFolder)
{
    const ScopedVaultFolder scope;
    // Declared second, it overrides the variable set by the vault scope. An empty value counts the
    // same as no value.
    const ScopedEnvironment empty ("QUORVEL_VAULT_DIR", juce::String());
    EXPECT_EQ (getVaultDirectory(), platform::getMusicDirectory().getChildFile ("Velmira").getChildFile ("Quorvel Vault"));
}

TEST (VaultFolder, ensureDirectoryCreatesParentsAndReportsFailure)
{
    const TempFolder temp;
    // Neither a nor a/b exists yet, so one call has to create three levels.
    const auto nested = temp.file ("a/b/Vault");
    EXPECT_TRUE (platform::ensureDirectory (nested).wasOk());
    EXPECT_TRUE (nested.isDirectory());
    // A folder that already exists is a success, so callers can ask before each write without
    // checking first.
    EXPECT_TRUE (platform::ensureDirectory (nested).wasOk());

    // A plain file in the path blocks creation on any platform, without relying on permissions.
    const auto blocker = temp.file ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto impossible = blocker.getChildFile ("Vault");
    const auto result = platform::ensureDirectory (impossible);
    EXPECT_EQ (result.getErrorMessage(), "Could not create " + impossible.getFullPathName());
}

// --- Take list and numbering -------------------------------------------------------------------

TEST (VaultList, listsWavFilesAndKitFoldersOnly)
{
    const ScopedVaultFolder scope;
    const auto vault = scope.vault();
    ASSERT_TRUE (vault.createDirectory().wasOk());
    // The extension matches in any case, as KICK.WAV shows. Names with a leading dot and names
    // ending in .tmp.wav are skipped, which keeps unfinished takes out of the list.
    for (const auto* name :
         { "Bass TAKE 001.wav", "KICK.WAV", ".hidden.wav", ".qv_take_1_ab.tmp.wav", "Old.tmp.wav", "song.mp3" })
        ASSERT_TRUE (vault.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (vault.getChildFile ("Bass KIT MINOR C3").createDirectory().wasOk());
    for (int pad = 1; pad <= 8; ++pad)
        ASSERT_TRUE (vault.getChildFile ("Bass KIT MINOR C3/0" + juce::String (pad) + " Bass.wav").replaceWithText ("x"));
    // A folder counts as a kit only if it holds a WAV file: this one is empty, and the next holds
    // nothing but an mp3.
    ASSERT_TRUE (vault.getChildFile ("Empty Folder").createDirectory().wasOk());
    ASSERT_TRUE (vault.getChildFile ("Mp3 Folder/a.mp3").create().wasOk());

    // The stale entry shows that listTakes replaces the content of the list instead of adding to
    // it.
    std::vector<TakeInfo> list { { "stale", false } };
    listTakes (list);

    juce::StringArray names;
    for (const auto& entry : list)
        names.add (entry.name + (entry.isFolder ? "/" : ""));
    // Sorting here leaves the order in which listTakes returns its entries out of the test.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Bass KIT MINOR C3/", "Bass TAKE 001", "KICK" }));
}

TEST (VaultList, missingFolderListsNothing)
{
    const ScopedVaultFolder scope;
    // The folder has not been created at this point, and the old entry still has to be cleared.
    std::vector<TakeInfo> list { { "stale", false } };
    listTakes (list);
    EXPECT_TRUE (list.empty());
}

TEST (VaultList, numberingTable)
{
    struct Row
    {
        std::vector<TakeInfo> takes;
        int next;
    };
    // The next number is one above the highest found among the files, whatever their base name, so
    // 009 and 004(2) give 10. Digits are read after the last " TAKE " and a suffix such as (2) is
    // ignored. Names without a number count as zero, and gaps are not filled. A number too long
    // for an int is capped, giving 999999999 instead of overflowing.
    const Row rows[] = {
        { {}, 1 },
        { { { "Bass C3", false } }, 1 },
        { { { "Bass TAKE 009", false }, { "Kick TAKE 004(2)", false }, { "Bass KIT MINOR C3", true } }, 10 },
        { { { "Kick TAKE 009(2)", false } }, 10 },
        { { { "Pad TAKE 050", true } }, 1 }, // a folder never counts
        { { { "Bass TAKE 999", false } }, 1000 },
        { { { "Bass TAKE 1000", false }, { "Other TAKE 12", false } }, 1001 },
        { { { "A TAKE 3 TAKE 7", false } }, 8 }, // the last " TAKE " counts
        { { { "Bass TAKE x", false } }, 1 },
        { { { "Bass TAKE 99999999999999", false } }, 999999999 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (nextTakeNumber (row.takes), row.next) << (row.takes.empty() ? juce::String() : row.takes.front().name);
}

TEST (VaultList, numberingOverARealVault)
{
    const ScopedVaultFolder scope;
    const auto vault = scope.vault();
    ASSERT_TRUE (vault.createDirectory().wasOk());
    for (const auto* name : { "Bass TAKE 009.wav", "Bass TAKE 009(2).wav", ".qv_take_5_ff.tmp.wav", "Vox TAKE 120.tmp.wav" })
        ASSERT_TRUE (vault.getChildFile (name).replaceWithText ("x"));
    // The folder's 500 would win if folders counted, and the temporary files' 5 and 120 are
    // filtered out by the listing. That leaves 009 and its copy, so the next number is 10.
    ASSERT_TRUE (vault.getChildFile ("Loop TAKE 500/01 Loop C3.wav").create().wasOk());

    std::vector<TakeInfo> list;
    listTakes (list);
    EXPECT_EQ (nextTakeNumber (list), 10);
    // The number is padded to at least three digits and simply grows wider from 1000 on.
    EXPECT_EQ (makeTakeFileName ("Bass", 10), "Bass TAKE 010.wav");
    EXPECT_EQ (makeTakeFileName ("Bass", 1000), "Bass TAKE 1000.wav");
    EXPECT_EQ (makeTakeFileName ("Bass", 7), "Bass TAKE 007.wav");
}

// --- Transcoder --------------------------------------------------------------------------------

TEST (VaultTranscode, lengthsFromOtherRates)
{
    const TempFolder temp;
    const struct
    {
        double rate;
        int frames;
        // Expected frames are frames * 48000 / rate: 441000 * 48000 / 44100 = 480000, and 441000 *
        // 48000 / 96000 = 220500.
        int expected;
    } rows[] = { { 44100.0, 441000, 480000 }, { 96000.0, 441000, 220500 } };

    for (const auto& row : rows)
    {
        const auto source = temp.file ("take.wav");
        // Both rows use the same two names, so the second transcode also replaces the output of
        // the first.
        const auto destination = temp.file ("out.wav");
        auto audio = makeStereoPattern (row.frames, row.rate);
        ASSERT_TRUE (test::writeWav (source, audio, row.rate, 24));

        ASSERT_EQ (transcodeTake (destination, source, VaultSettings {}), "");
        const auto out = readWav (destination);
        ASSERT_TRUE (out.valid);
        EXPECT_EQ (out.sampleRate, 48000.0);
        EXPECT_EQ (out.frames(), row.expected) << row.rate;
        EXPECT_EQ (out.channels, 2);

        // The content survives resampling: the same tones at the same levels.
        const int middle = out.frames() / 2;
        // Reading from the middle keeps the resampler's behaviour at the start and end of the file
        // out of the measurement.
        EXPECT_NEAR (test::dominantFrequency (out.audio.getReadPointer (0, middle), 8192, 48000.0), 1000.0, 2.0);
        EXPECT_NEAR (test::dominantFrequency (out.audio.getReadPointer (1, middle), 8192, 48000.0), 440.0, 2.0);
        EXPECT_NEAR (test::peak (out.audio.getReadPointer (0, middle), 8192), 0.5f, 0.01f);
        EXPECT_NEAR (test::peak (out.audio.getReadPointer (1, middle), 8192), 0.25f, 0.01f);
    }
}

TEST (VaultTranscode, copiesA48kTakeBitForBit)
{
    const TempFolder temp;
    // A fixed seed gives the same samples on each run, so a failure can be repeated.
    juce::Random random (7);

    for (const int bits : { 16, 24 })
    {
        // At 16 bits this is 32768, and samples run from -32768 to 32767. Dividing by a power of
        // two is exact, and a float holds any 24-bit integer exactly, so the pattern itself adds
        // no rounding.
        const int fullScale = 1 << (bits - 1);
        juce::AudioBuffer<float> audio (2, 20000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                // Integer sample values over the whole range, full scale included.
                const int value = i < 4 ? (i % 2 == 0 ? fullScale - 1 : -fullScale)
                                        : random.nextInt ({ -fullScale, fullScale });
                audio.setSample (c, i, (float) value / (float) fullScale);
            }

        const auto source = temp.file ("take" + juce::String (bits) + ".wav");
        ASSERT_TRUE (test::writeWav (source, audio, 48000.0, bits));
        // The copy is compared with the source as read back from disk, not with the buffer, so
        // rounding in the test's own writer cannot count as a difference.
        const auto original = readWav (source);

        const auto destination = temp.file ("copy" + juce::String (bits) + ".wav");
        // The vault depth has to equal the take's depth, since a change of depth would alter the
        // sample values.
        VaultSettings settings;
        settings.bits = bits;
        ASSERT_EQ (transcodeTake (destination, source, settings), "");

        const auto copy = readWav (destination);
        ASSERT_EQ (copy.frames(), original.frames());
        ASSERT_EQ (copy.bits, bits);
        // Differences are counted and checked once per depth, so a broken copy gives one failure
        // instead of up to 40000.
        int differences = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < copy.frames(); ++i)
                differences += copy.audio.getSample (c, i) != original.audio.getSample (c, i) ? 1 : 0;
        EXPECT_EQ (differences, 0) << bits << " bits";
    }
}

TEST (VaultWriter, monoVaultMixesLeftAndRight)
{
    const TempFolder temp;
    auto audio = makeStereoPattern (4800, 48000.0);
    VaultSettings settings;
    settings.stereo = false;
    settings.bits = 24;
    ASSERT_EQ (writeBuffer (temp.file ("mono.wav"), audio, 48000.0, settings), "");

    const auto out = readWav (temp.file ("mono.wav"));
    ASSERT_EQ (out.channels, 1);
    ASSERT_EQ (out.frames(), 4800);
    double worst = 0.0;
    for (int i = 0; i < 4800; ++i)
        worst = std::max (worst, std::abs ((double) out.audio.getSample (0, i)
                                           - ((double) audio.getSample (0, i) + audio.getSample (1, i)) * 0.5));
    // The mix is the average of both sides, which cannot exceed full scale. The allowed error is
    // one 24-bit step, 1 / 2^23.
    EXPECT_LT (worst, 1.0 / (1 << 23));
}

TEST (VaultWriter, stereoVaultDuplicatesAMonoSource)
{
    const TempFolder temp;
    auto audio = test::makeSine (300.0, 48000.0, 4800, 0.7f, 1);
    ASSERT_EQ (writeBuffer (temp.file ("stereo.wav"), audio, 48000.0, VaultSettings {}), "");

    const auto out = readWav (temp.file ("stereo.wav"));
    ASSERT_EQ (out.channels, 2);
    for (int i = 0; i < out.frames(); ++i)
        ASSERT_EQ (out.audio.getSample (0, i), out.audio.getSample (1, i)) << i;
    // The tolerance is a little over three 16-bit steps of 1 / 32768. A duplicated channel keeps
    // its level and is not turned down.
    EXPECT_NEAR (test::peak (out.audio.getReadPointer (0), out.frames()), 0.7f, 1.0e-4f);
}

TEST (VaultWriter, mapToVaultChannels)
{
    juce::AudioBuffer<float> stereo (2, 3), mono (1, 3), one (1, 3), two (2, 3);
    // These values are exact in binary, so the results can be compared with EXPECT_EQ. The mono
    // mixes are 0.375, 0 and -0.25, the zero coming from opposite full-scale samples that cancel.
    const float left[] = { 0.5f, -1.0f, 0.25f }, right[] = { 0.25f, 1.0f, -0.75f };
    stereo.copyFrom (0, 0, left, 3);
    stereo.copyFrom (1, 0, right, 3);
    mono.copyFrom (0, 0, left, 3);

    // The numbers are the frame count, the source channels and the destination channels.
    mapToVaultChannels (stereo, one, 3, 2, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (one.getSample (0, i), (left[i] + right[i]) * 0.5f);

    mapToVaultChannels (mono, one, 3, 1, 1);
    // Going from one channel to two copies the samples unchanged to both sides.
    mapToVaultChannels (mono, two, 3, 1, 2);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (one.getSample (0, i), left[i]);
        EXPECT_EQ (two.getSample (0, i), left[i]);
        EXPECT_EQ (two.getSample (1, i), left[i]);
    }

    mapToVaultChannels (stereo, two, 3, 2, 2);
    // Right differs from left in all three samples, so this would catch a left channel copied to
    // both sides.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (two.getSample (1, i), right[i]);
}

TEST (VaultWriter, bitDepthAndChannelRule)
{
    const TempFolder temp;
    auto audio = test::makeSine (300.0, 48000.0, 480, 0.5f, 2);
    const struct
    {
        int bits;
        bool stereo;
        int expectedBits;
        // From 24 bits up the file gets 24, and anything lower gets 16: 32 is brought down, and 23
        // goes to 16 although 24 is nearer. The stereo flag alone sets the channels.
        int expectedChannels;
    } rows[] = { { 24, true, 24, 2 }, { 32, false, 24, 1 }, { 23, true, 16, 2 }, { 16, false, 16, 1 }, { 0, true, 16, 2 } };

    for (const auto& row : rows)
    {
        VaultSettings settings;
        settings.bits = row.bits;
        settings.stereo = row.stereo;
        const auto file = temp.file ("bits" + juce::String (row.bits) + ".wav");
        ASSERT_EQ (writeBuffer (file, audio, 48000.0, settings), "");
        const auto out = readWav (file);
        EXPECT_EQ (out.bits, row.expectedBits) << row.bits;
        EXPECT_EQ (out.channels, row.expectedChannels) << row.bits;
        EXPECT_EQ (out.sampleRate, 48000.0);
    }
}

TEST (VaultWriter, overwritesAnExistingFile)
{
    const TempFolder temp;
    const auto file = temp.file ("old.wav");
    // The old file is 400000 bytes of text, far longer than the new one. 480 frames of 16-bit
    // stereo need 1920 bytes plus a header, so a size below 4000 shows that no old bytes remain
    // behind the audio.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("junk", 100000)));
    auto audio = test::makeSine (300.0, 48000.0, 480, 0.5f, 2);
    ASSERT_EQ (writeBuffer (file, audio, 48000.0, VaultSettings {}), "");
    EXPECT_EQ (readWav (file).frames(), 480);
    EXPECT_LT (file.getSize(), 4000);
}

// --- Errors ------------------------------------------------------------------------------------

TEST (VaultErrors, transcoderTexts)
{
    const TempFolder temp;
    EXPECT_EQ (transcodeTake (temp.file ("out.wav"), temp.file ("missing.wav"), {}), "Take file is missing on disk");

    // The file exists and has the right extension, so the failure comes from its content and gets
    // a different text from the missing file above.
    ASSERT_TRUE (temp.file ("text.wav").replaceWithText ("this is not audio"));
    EXPECT_EQ (transcodeTake (temp.file ("out.wav"), temp.file ("text.wav"), {}), "Take file could not be read");

    // A valid WAV file with no frames can be opened, but is refused before an output file appears.
    juce::AudioBuffer<float> empty (2, 0);
    ASSERT_TRUE (test::writeWav (temp.file ("empty.wav"), empty, 48000.0));
    EXPECT_EQ (transcodeTake (temp.file ("out.wav"), temp.file ("empty.wav"), {}), "Nothing to write");
    // Covers all three calls above, since they share the destination name.
    EXPECT_FALSE (temp.file ("out.wav").exists());
}

TEST (VaultErrors, writerTexts)
{
    const TempFolder temp;
    auto audio = test::makeSine (300.0, 48000.0, 480, 0.5f, 2);
    juce::MemoryAudioSource source (audio, false);

    // After the source come the frame count, the channel count and the sample rate. One argument
    // is made invalid at a time, and zero and negative rates share a text.
    EXPECT_EQ (writeVaultWav (temp.file ("a.wav"), source, 0, 2, 48000.0, {}), "Nothing to write");
    EXPECT_EQ (writeVaultWav (temp.file ("a.wav"), source, 480, 2, 0.0, {}), "The source has no valid sample rate");
    EXPECT_EQ (writeVaultWav (temp.file ("a.wav"), source, 480, 2, -44100.0, {}), "The source has no valid sample rate");
    EXPECT_FALSE (temp.file ("a.wav").exists());

    // A folder with the destination's name cannot be opened as a file. It was there before the
    // call, so cleaning up after the failure must not remove it.
    const auto folderInTheWay = temp.file ("Taken.wav");
    ASSERT_TRUE (folderInTheWay.createDirectory().wasOk());
    EXPECT_EQ (writeVaultWav (folderInTheWay, source, 480, 2, 48000.0, {}), "Could not open Taken.wav for writing");
    EXPECT_TRUE (folderInTheWay.isDirectory());
}

TEST (VaultErrors, writerThatCannotBeCreatedLeavesNoFile)
{
    const TempFolder temp;
    auto audio = test::makeSine (300.0, 48000.0, 480, 0.5f, 2);
    juce::MemoryAudioSource source (audio, false);
    RefusingWavFormat refusing;

    // The last argument replaces the WAV format, the only way here to reach the failure between
    // opening the file and writing the first sample.
    EXPECT_EQ (writeVaultWav (temp.file ("b.wav"), source, 480, 2, 48000.0, {}, refusing),
               "WAV writer could not be created");
    EXPECT_FALSE (temp.file ("b.wav").exists());
}

TEST (VaultErrors, diskFullDuringTheWriteLeavesNoFile)
{
    const TempFolder temp;
    auto audio = makeStereoPattern (96000, 48000.0); // 384 kB at 16 bits
    juce::String result;
    {
        // The limit is 65536 bytes, so the write fails partway through the audio. The inner braces
        // lift it before the results are checked.
        const ScopedFileSizeLimit limit (64 * 1024);
        result = writeBuffer (temp.file ("full.wav"), audio, 48000.0, VaultSettings {});
    }
    EXPECT_EQ (result, "WAV write failed (disk full?)");
    EXPECT_FALSE (temp.file ("full.wav").exists());
}

TEST (VaultErrors, diskFullOnTheLastFlushIsReported)
{
    // Small enough to sit in the stream's buffer until the file is closed: only the final flush
    // meets the full disk.
    const TempFolder temp;
    auto audio = makeStereoPattern (1000, 48000.0); // 4 kB at 16 bits
    juce::String result;
    {
        // The samples alone take 1000 * 4 = 4000 bytes, so the 1024 allowed here are too few even
        // for this short file.
        const ScopedFileSizeLimit limit (1024);
        result = writeBuffer (temp.file ("short.wav"), audio, 48000.0, VaultSettings {});
    }
    // The text is the same as for a failure in the middle of the write, so callers have one case
    // to handle.
    EXPECT_EQ (result, "WAV write failed (disk full?)");
    EXPECT_FALSE (temp.file ("short.wav").exists());
}

// --- A take file's lengths -----------------------------------------------------------------

struct LengthsCase
{
    const char* label;
    int framesInHeader; // what the header claims
    int bytesAppended;  // after the frames written
};

// An empty fixture whose only task is to hand a LengthsCase to the parameterised test below.
class TakeLengths : public ::testing::TestWithParam<LengthsCase>
{};

// Each case starts from a good file, falsifies the length in its header and may add stray bytes,
// then expects the repair to bring back the original size and frame count.
TEST_P (TakeLengths, areSetToTheWholeFramesTheFileHolds)
{
    constexpr int frames = 4800;
    const TempFolder temp;
    const auto file = temp.file ("take.tmp.wav");
    const auto audio = makeStereoPattern (frames, 48000.0);
    ASSERT_TRUE (test::writeWav (file, audio, 48000.0, 24));
    // Taken before the damage: the repaired file has to return to exactly this size.
    const auto sizeAsWritten = file.getSize();
    // A frame is two channels of three bytes, so 6 bytes. In the case named behind the header
    // claims 3000 * 6 = 18000 bytes, while 4800 * 6 = 28800 are there.
    ASSERT_TRUE (test::setWavLengths (file, (juce::uint32) (GetParam().framesInHeader * 6)));
    // At most 5 bytes can be appended, the length of the literal. That is always less than a
    // frame, so the repair has to cut them off.
    if (GetParam().bytesAppended > 0)
        ASSERT_TRUE (file.appendData ("\x11\x22\x33\x44\x55", (size_t) GetParam().bytesAppended));

    fitWavLengthsToData (file);

    EXPECT_EQ (file.getSize(), sizeAsWritten);
    const auto read = readWav (file);
    ASSERT_EQ (read.frames(), frames);
    // The last frame is the one a length that is too short would lose. The tolerance is two 24-bit
    // steps, enough for rounding on the way through the file.
    EXPECT_NEAR (read.audio.getSample (0, frames - 1), audio.getSample (0, frames - 1), 1.0f / (1 << 22));
}

// The label becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores, and it must be unique within the list.
INSTANTIATE_TEST_SUITE_P (Cases, TakeLengths,
                          ::testing::Values (LengthsCase { "right", 4800, 0 }, LengthsCase { "behind", 3000, 0 },
                                             LengthsCase { "ahead", 9000, 0 }, LengthsCase { "partFrameAtTheEnd", 4800, 5 },
                                             LengthsCase { "behindWithAPartFrame", 100, 3 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.label); });

TEST (TakeLengths, aFileInOrderOrNotAWaveIsLeftAsItIs)
{
    const TempFolder temp;
    const auto take = temp.file ("take.tmp.wav");
    ASSERT_TRUE (test::writeWav (take, makeStereoPattern (480, 48000.0), 48000.0, 24));
    const auto other = temp.file ("notes.txt");
    // The text begins with the same four letters as a WAV file, so a check of those alone would
    // take it for one and write lengths into it.
    ASSERT_TRUE (other.replaceWithText ("RIFF but not a wave at all, and longer than a header"));

    for (const auto& file : { take, other })
    {
        juce::MemoryBlock before, after;
        ASSERT_TRUE (file.loadFileAsData (before));
        const auto modified = file.getLastModificationTime();
        // The pause lets time pass after the file was written, so that a rewrite would carry a
        // later time.
        juce::Thread::sleep (20);
        fitWavLengthsToData (file);
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_EQ (before, after) << file.getFileName();
        // A rewrite with identical bytes would pass the comparison above, so the modification time
        // is checked as well.
        EXPECT_EQ (file.getLastModificationTime(), modified) << file.getFileName();
    }
}
} // namespace
} // namespace qv
