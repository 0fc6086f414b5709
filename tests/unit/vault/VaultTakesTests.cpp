/*
 * Runs takes through the whole processor, from startVaultTake and processBlock to the named file
 * in the Vault folder. The recorder first writes a temporary file; finalising then converts it to
 * the Vault format, gives it the next number, lists it and leaves a message to be fetched once.
 * The tests reach into the processor's internals to change settings or to get the temporary file's
 * path, which they note before the step that removes that file. They cover aborted, damaged and
 * cut-short takes, and a processor prepared again or destroyed with a take in hand.
 */
#include "VaultProcessorFixture.h"
#include "ProcessorInternals.h"

#include "AllocationCounter.h"
#include "FillingDisk.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace qv
{
namespace
{
using test::childNames;
using test::ProcessorFixture;
using test::readWav;
using test::ScopedVaultFolder;

TEST (VaultTakes, finishedTakeIsMovedIntoTheVault)
{
    ProcessorFixture f;
    f.setSampleName ("Bass");
    f.recordShortTake();
    // The path is copied now, while the take is there, to check later that filing left no
    // temporary file behind.
    const auto temp = qv::test::internals (*f.processor).vaultRecorder.getTakeFile();

    f.finalise();

    EXPECT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::idle);
    EXPECT_FALSE (temp.exists());
    EXPECT_EQ (childNames (f.vault.vault()), juce::StringArray ({ "Bass TAKE 001.wav" }));

    const auto take = readWav (f.vault.vault().getChildFile ("Bass TAKE 001.wav"));
    EXPECT_EQ (take.sampleRate, 48000.0);
    // The temporary file has 24 bits, so 16 shows that filing converted the take and did not just
    // rename it.
    EXPECT_EQ (take.bits, 16);
    EXPECT_EQ (take.channels, 2);
    EXPECT_EQ (take.frames(), 5360);

    ASSERT_EQ (f.processor->getTakes().size(), 1u);
    EXPECT_EQ (f.processor->getTakes()[0].name, "Bass TAKE 001");
    const auto filed = f.processor->takePendingMessage();
    EXPECT_EQ (filed.path, f.vault.vault().getChildFile ("Bass TAKE 001.wav").getFullPathName());
    EXPECT_FALSE (filed.cutShort);
    // Fetching a message clears it, so a second call gives an empty path.
    EXPECT_EQ (f.processor->takePendingMessage().path, "");
}

// The take file's disk fills a little over half a second into the take: the take ends there by
// itself, keeps every whole frame that reached the disk (the header saying so, the end faded out
// where it was cut), and is announced as cut short.
TEST (VaultTakes, aTakeTheDiskCutShortKeepsWhatReachedTheDiskAndSaysSo)
{
    // At six bytes a frame, 30,000 frames last 0.625 seconds at 48 kHz and end in the 59th block
    // of 512.
    constexpr int headerBytes = 104, frameBytes = 6, framesOnDisk = 30000, maxBlocks = 2000;
    ProcessorFixture f;
    f.setSampleName ("Sine");
    f.loadSine();
    qv::test::internals (*f.processor).vaultSettings.bits = 24;
    // Set before the take starts, because starting opens the file. The disk holds 104 + 180,000 +
    // 3 bytes: the three extra ones are half a frame, which must not show up in the filed take.
    qv::test::internals (*f.processor).vaultRecorder.openTakeFile = test::FillingDisk::opener (
        headerBytes + framesOnDisk * frameBytes + frameBytes / 2);
    ASSERT_EQ (f.processor->startVaultTake(), "");

    // Paced, so that the IO thread writes while the blocks come.
    juce::AudioBuffer<float> received (2, maxBlocks * 512);
    juce::AudioBuffer<float> block (2, 512);
    int blocks = 0;
    for (; blocks < maxBlocks && f.processor->takeSnapshot().vaultState != VaultRecorder::finished; ++blocks)
    {
        juce::MidiBuffer midi;
        if (blocks == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 100);
        f.processor->processBlock (block, midi);
        // Copied after processBlock, so this is the host's own output, which the file is compared
        // with up to the cut.
        for (int c = 0; c < 2; ++c)
            received.copyFrom (c, blocks * 512, block, c, 0, 512);
        juce::Thread::sleep (1);
    }
    ASSERT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::finished) << "the take rolled on";
    EXPECT_LT (blocks, maxBlocks);

    f.finalise();
    const auto filed = f.processor->takePendingMessage();
    EXPECT_TRUE (filed.cutShort);
    EXPECT_EQ (filed.path, f.vault.vault().getChildFile ("Sine TAKE 001.wav").getFullPathName());
    EXPECT_EQ (childNames (f.vault.vault()), juce::StringArray ({ "Sine TAKE 001.wav" }));

    const auto take = readWav (f.vault.vault().getChildFile ("Sine TAKE 001.wav"));
    ASSERT_EQ (take.frames(), framesOnDisk);
    // The last argument is the ramp: the recorder could not fade the cut end, so the fade checked
    // here was applied when the take was filed.
    EXPECT_EQ (test::countWrongFrames (take, received, framesOnDisk, 240), 0);
}

TEST (VaultTakes, numberingRunsOverTheWholeVault)
{
    ProcessorFixture f;
    ASSERT_TRUE (f.vault.vault().createDirectory().wasOk());
    // The highest number in the folder is 9, once with a duplicate suffix. The temporary name and
    // the kit file in its subfolder must not shift the count.
    for (const auto* name : { "Kick TAKE 009.wav", "Kick TAKE 009(2).wav", ".qv_take_1_ab.tmp.wav" })
        ASSERT_TRUE (f.vault.vault().getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (f.vault.vault().getChildFile ("Bass KIT MINOR C3/01 Bass C3.wav").create().wasOk());

    f.recordShortTake();
    f.finalise();
    // The number goes on from another sample's takes. TOKEN stands in the name because no sample
    // name has been set.
    EXPECT_TRUE (f.vault.vault().getChildFile ("TOKEN TAKE 010.wav").existsAsFile());

    f.setSampleName ("Pad: one");
    f.recordShortTake();
    f.finalise();
    // The colon is dropped from the file name, and the numbering carries on across the change of
    // name.
    EXPECT_TRUE (f.vault.vault().getChildFile ("Pad one TAKE 011.wav").existsAsFile());
}

TEST (VaultTakes, takeFollowsTheVaultFormatChosenWhileRecording)
{
    ProcessorFixture f;
    ASSERT_EQ (f.processor->startVaultTake(), "");
    f.process (4);
    // The settings change after four blocks, yet the filed take follows them: the format is read
    // when the take is filed, not when it starts.
    qv::test::internals (*f.processor).vaultSettings.stereo = false;
    qv::test::internals (*f.processor).vaultSettings.bits = 24;
    f.processor->requestVaultStop();
    f.process (1);
    f.finalise();

    const auto take = readWav (f.vault.vault().getChildFile ("TOKEN TAKE 001.wav"));
    EXPECT_EQ (take.channels, 1);
    EXPECT_EQ (take.bits, 24);
    EXPECT_EQ (take.frames(), 2048 + 240);
}

TEST (VaultTakes, failedConversionKeepsTheRecordingVisible)
{
    ProcessorFixture f;
    f.setSampleName ("Bass");
    f.recordShortTake();

    // The recording can no longer be read as WAV (as after a disk fault): it must not be deleted.
    const auto temp = qv::test::internals (*f.processor).vaultRecorder.getTakeFile();
    ASSERT_TRUE (temp.replaceWithText ("damaged recording"));

    f.finalise();

    const auto kept = f.vault.vault().getChildFile ("Bass TAKE 001 UNCONVERTED.wav");
    EXPECT_FALSE (temp.exists());
    ASSERT_TRUE (kept.existsAsFile());
    // The bytes are kept as they were, under a name that marks them as unconverted, so a failed
    // conversion loses nothing.
    EXPECT_EQ (kept.loadFileAsString(), "damaged recording");
    EXPECT_EQ (f.processor->takePendingMessage().path, kept.getFullPathName());
    ASSERT_EQ (f.processor->getTakes().size(), 1u);
    EXPECT_EQ (f.processor->getTakes()[0].name, "Bass TAKE 001 UNCONVERTED");

    // The kept file holds its number: the next take goes on from it.
    f.recordShortTake();
    f.finalise();
    EXPECT_TRUE (f.vault.vault().getChildFile ("Bass TAKE 002.wav").existsAsFile());
}

TEST (VaultTakes, abortedTakeIsThrownAway)
{
    ProcessorFixture f;
    ASSERT_EQ (f.processor->startVaultTake(), "");
    const auto temp = qv::test::internals (*f.processor).vaultRecorder.getTakeFile();
    qv::test::internals (*f.processor).vaultRecorder.requestAbort();
    // An armed take is aborted without a processBlock call; finalising then deletes its file and
    // leaves no message.
    ASSERT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::aborted);

    f.finalise();
    EXPECT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::idle);
    EXPECT_FALSE (temp.exists());
    EXPECT_TRUE (childNames (f.vault.vault()).isEmpty());
    EXPECT_EQ (f.processor->takePendingMessage().path, "");
}

TEST (VaultTakes, prepareToPlayFilesAFinishedTake)
{
    ProcessorFixture f;
    f.recordShortTake();
    // The new rate arrives while a finished take is waiting. It is handed over at once, so the
    // recorder is free for the next one.
    f.processor->prepareToPlay (44100.0, 256);
    EXPECT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::idle);
    EXPECT_EQ (f.processor->startVaultTake(), "");

    // The second take is still armed here. Filing the first must not disturb it and must keep all
    // 5360 frames recorded at the old rate.
    f.finalise();
    EXPECT_EQ (readWav (f.vault.vault().getChildFile ("TOKEN TAKE 001.wav")).frames(), 5360);
}

TEST (VaultTakes, prepareToPlayThrowsAwayAnArmedTake)
{
    ProcessorFixture f;
    ASSERT_EQ (f.processor->startVaultTake(), "");
    const auto temp = qv::test::internals (*f.processor).vaultRecorder.getTakeFile();
    // The rate stays at 48 kHz, so it is the call itself that ends the armed take. It holds no
    // audio, and there is nothing to file.
    f.processor->prepareToPlay (48000.0, 512);
    EXPECT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::idle);
    EXPECT_FALSE (temp.exists());
}

TEST (VaultTakes, startBeforeTheHostPrepared)
{
    // Declared before the processor, so the folder outlives it.
    const ScopedVaultFolder vault;
    QuorvelProcessor processor;
    EXPECT_EQ (processor.startVaultTake(), "Vault recorder is not prepared (no audio yet)");
}

TEST (VaultTakes, destroyingTheProcessorWhileArmedDeletesTheTakeFile)
{
    ProcessorFixture f;
    ASSERT_EQ (f.processor->startVaultTake(), "");
    // The recorder goes with the processor, so its file path has to be copied beforehand.
    const auto temp = qv::test::internals (*f.processor).vaultRecorder.getTakeFile();
    ASSERT_TRUE (temp.existsAsFile());
    f.processor.reset();
    EXPECT_FALSE (temp.exists());
}

TEST (VaultTakes, recordingThroughTheAudioCallbackAllocatesNothing)
{
    ProcessorFixture f;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    ASSERT_EQ (f.processor->startVaultTake(), "");

    int64_t allocations = 0;
    {
        const test::AllocationScope scope;
        // Covers every stage in one scope: the fade-in, 15 plain blocks, the 240-frame fade-out
        // inside block 15, and four more blocks with the take finished.
        for (int b = 0; b < 20; ++b)
        {
            if (b == 15)
                f.processor->requestVaultStop();
            f.processor->processBlock (buffer, midi);
        }
        allocations = scope.allocations() + scope.deallocations();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::finished);
}

TEST (VaultTakes, takeHoldsExactlyWhatTheHostReceives)
{
    ProcessorFixture f;
    auto sample = std::make_shared<SampleData>();
    sample->buffer = test::makeSine (440.0, 48000.0, 48000, 0.5f, 1);
    sample->sampleRate = 48000.0;
    sample->name = "Sine";
    // Root note and played note are both 69 and the sample has the host's rate, so it plays at its
    // own 440 Hz.
    qv::test::internals (*f.processor).engine.rootNote.store (69);
    qv::test::internals (*f.processor).engine.setSample (sample);
    qv::test::internals (*f.processor).vaultSettings.bits = 24;

    ASSERT_EQ (f.processor->startVaultTake(), "");
    // Room for 6144 frames, of which the take covers 10 * 512 + 240 = 5360; the rest comes after
    // its end.
    juce::AudioBuffer<float> received (2, 12 * 512);
    juce::AudioBuffer<float> block (2, 512);
    for (int b = 0; b < 12; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 100);
        if (b == 10)
            f.processor->requestVaultStop();
        f.processor->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            received.copyFrom (c, b * 512, block, c, 0, 512);
    }
    ASSERT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::finished);
    f.finalise();

    const auto take = readWav (f.vault.vault().getChildFile ("TOKEN TAKE 001.wav"));
    ASSERT_EQ (take.frames(), 5360);
    // Silence on both sides would pass the comparison below, so the output is first shown to carry
    // sound.
    EXPECT_GT (test::peak (received.getReadPointer (0), 5120), 0.1f);
    int wrong = 0;
    for (int p = 0; p < 5360; ++p)
    {
        // The recorder's fades are applied to the file and not to the host's output, so the
        // received audio is scaled here. Frame 0 is expected at 1/240, frame 5120 at full level
        // and frame 5359 at 1/240.
        double g = p < 240 ? (p + 1) / 240.0 : 1.0;
        if (5360 - p < 240)
            g *= (5360 - p) / 240.0;
        for (int c = 0; c < 2; ++c)
            if (std::abs (take.audio.getSample (c, p) - g * received.getSample (c, p)) > 4.0 / (1 << 23))
                ++wrong;
    }
    EXPECT_EQ (wrong, 0);

    // What was played is what is in the file: the note's pitch and level.
    EXPECT_NEAR (test::dominantFrequency (take.audio.getReadPointer (0, 1024), 4096, 48000.0), 440.0, 2.0);
    EXPECT_NEAR (test::peak (take.audio.getReadPointer (0, 1024), 4096),
                 test::peak (received.getReadPointer (0, 1024), 4096), 1.0e-5f);
}
} // namespace
} // namespace qv
