/*
 * Drives a VaultRecorder through the life of a take and checks both its atomics and the WAV file
 * it leaves on disk. A test arms a take with startTake, feeds it blocks through pushBlock as an
 * audio callback would, asks for a stop or an abort, and then takes the result over with
 * closeAndRead or endTakeInProgress. An IO thread moves the audio from a FIFO to the file, so the
 * writer has to be destroyed before the whole take can be read back. Constant signals show the
 * shape of the fades, while position-coded ones show lost or repeated frames.
 */
#include "VaultTestHelpers.h"

#include "AllocationCounter.h"
#include "vault/VaultRecorder.h"
#include "vault/VaultFiles.h"
#include "vault/WavLengths.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace qv
{
namespace
{
using test::readWav;
using test::ScopedVaultFolder;

// One step of the 24-bit temporary file, doubled: the writer rounds to the nearest step.
constexpr float takeTolerance = 2.0f / (1 << 23);

/** A started "Quorvel Vault IO" thread for one test. */
struct IoThread
{
    // The member thread is constructed before this body runs, although it is declared further
    // down, so it can be started here.
    IoThread() { thread.startThread(); }
    ~IoThread() { thread.stopThread (2000); }
    juce::TimeSliceThread thread { "Quorvel Vault IO" };
};

/** Holds the IO thread inside its own time slice until released, as a disk that stops taking data
    would: the threaded writer's FIFO then fills and nothing reaches the file. */
class StalledDisk : private juce::TimeSliceClient
{
public:
    // The wait holds the constructor until the IO thread sits inside useTimeSlice, so nothing
    // pushed afterwards can reach the disk first. After five seconds it goes on regardless.
    explicit StalledDisk (juce::TimeSliceThread& t) : thread (t)
    {
        thread.addTimeSliceClient (this);
        entered.wait (5000);
    }

    ~StalledDisk()
    {
        // The release has to come first: removeTimeSliceClient waits for a client that is being
        // called, and this one stays in its call until it is released or its 20 seconds run out.
        release();
        thread.removeTimeSliceClient (this);
    }

    void release() { released.signal(); }

private:
    int useTimeSlice() override
    {
        // Stalls once. Later slices return at once, even if the first wait ended by its timeout,
        // and ask to be called again in 1000 ms, which leaves the thread to the take's writer.
        if (! done)
        {
            entered.signal();
            released.wait (20000);
            done = true;
        }
        return 1000;
    }

    juce::TimeSliceThread& thread;
    // The manual-reset event stays signalled, so a release that comes before the wait is not lost
    // and the destructor may release a second time.
    juce::WaitableEvent entered, released { true };
    bool done = false;
};

/** A recorder prepared for a rate and pointed at a fresh Vault folder. */
struct RecorderFixture
{
    explicit RecorderFixture (double rate) { recorder.prepare (rate, io.thread); }

    // Passes the same two buffers for every block, so the recorder sees one unbroken constant
    // signal whatever the block size. Zero blocks push nothing.
    void pushConstant (int blocks, int blockSize, float left, float right)
    {
        std::vector<float> l ((size_t) blockSize, left), r ((size_t) blockSize, right);
        for (int b = 0; b < blocks; ++b)
            recorder.pushBlock (l.data(), r.data(), blockSize);
    }

    /** Takes the finished take, closes its writer and reads its temporary file back. */
    test::WavContents closeAndRead()
    {
        auto ended = recorder.releaseFinishedTake();
        EXPECT_TRUE (ended.exists());
        // The counter keeps its value after the take is released. It counts the frames the
        // recorder processed, which can be more than the file holds when the FIFO overflowed.
        EXPECT_EQ (ended.frames, recorder.writtenSamples.load());
        // Zero means the fade-out is already in the audio; a take cut off by endTakeInProgress
        // reports a whole ramp here instead.
        EXPECT_EQ (ended.fadeOutFrames, 0);
        // Destroying the writer brings the frames still queued in the FIFO to the file and
        // completes it, so reading before this line could give a shorter take.
        ended.writer.reset();
        return readWav (ended.file);
    }

    // Members are destroyed in reverse order: the recorder goes before the thread its writer runs
    // on, and the folder goes last, when nothing writes into it any more.
    ScopedVaultFolder vault;
    IoThread io;
    VaultRecorder recorder;
};

/** The gain the fades give position p of a take that ends at end. */
double fadeGain (int p, int end, int ramp)
{
    // With a ramp of 240 and an end of 5360, position 0 gets 1/240 and position 239 gets 1.
    // Position 5120 still gets 1, 5121 gets 239/240 and the last one, 5359, gets 1/240. In a take
    // shorter than two ramps the fades overlap and their gains multiply.
    double g = 1.0;
    if (p < ramp)
        g = (double) (p + 1) / ramp;
    if (end - p < ramp)
        g *= (double) std::max (end - p, 0) / ramp;
    return g;
}

void expectFadedConstant (const test::WavContents& take, int end, int ramp, float left, float right)
{
    // A wrong length returns from this helper before any sample is read, as the loop would
    // otherwise run past the buffer. The calling test itself carries on.
    ASSERT_EQ (take.frames(), end);
    int wrong = 0;
    for (int p = 0; p < end; ++p)
    {
        const auto g = fadeGain (p, end, ramp);
        // A frame counts as wrong once, whichever channel is off. The first five are printed, so a
        // shifted take does not flood the log, and the total is checked at the end.
        if (std::abs (take.audio.getSample (0, p) - g * left) > takeTolerance
            || std::abs (take.audio.getSample (1, p) - g * right) > takeTolerance)
            if (wrong++ < 5)
                ADD_FAILURE() << "sample " << p << ": " << take.audio.getSample (0, p) << " expected " << g * left;
    }
    EXPECT_EQ (wrong, 0);
}

/** Position-coded test signal: left and right together name the frame, so a gap or a repeat shows. */
float patternLeft (int64_t p)
{
    // Runs from -0.5 to just under 0.5 in steps of 1/65536, 64 times takeTolerance, so
    // neighbouring frames stay distinct after the 24-bit rounding.
    return (float) ((double) (p % 65536) - 32768.0) / 65536.0f;
}
float patternRight (int64_t p)
{
    // Moves up by 1/256 each time the left channel wraps: frame 65535 has -0.5 on the right and
    // frame 65536 has -127/256. The pair repeats after 65536 * 256 = 16,777,216 frames, more than
    // any test here pushes.
    return (float) ((double) ((p / 65536) % 256) - 128.0) / 256.0f;
}

// --- Takes -------------------------------------------------------------------------------------

TEST (VaultRecorder, tenBlocksThenStopGiveAnExactTakeAt48k)
{
    RecorderFixture f (48000.0);
    // Five milliseconds at 48 kHz: 48000 * 0.005 = 240 frames.
    ASSERT_EQ (f.recorder.getRampLength(), 240);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::armed);

    f.pushConstant (10, 512, 0.5f, -0.5f);
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::recording);
    // The stop is a request: the take goes on for one ramp while it fades out. Of the 1024 frames
    // pushed next, 240 are recorded and the other 784 are ignored.
    f.recorder.requestStop();
    f.pushConstant (2, 512, 0.5f, -0.5f);

    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::finished);
    EXPECT_EQ (f.recorder.writtenSamples.load(), 5120 + 240);

    const auto take = f.closeAndRead();
    EXPECT_EQ (take.sampleRate, 48000.0);
    EXPECT_EQ (take.bits, 24);
    EXPECT_EQ (take.channels, 2);
    expectFadedConstant (take, 5360, 240, 0.5f, -0.5f);
    EXPECT_NEAR (take.audio.getSample (0, 0), 0.5 / 240, takeTolerance);
    EXPECT_NEAR (take.audio.getSample (0, 239), 0.5, takeTolerance);
    EXPECT_NEAR (take.audio.getSample (0, 5120), 0.5, takeTolerance);
    EXPECT_NEAR (take.audio.getSample (0, 5359), 0.5 / 240, takeTolerance);
    // Releasing the take in closeAndRead is what brings the recorder back from finished to idle.
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::idle);
}

TEST (VaultRecorder, stopWhileArmedWritesExactlyOneRamp)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    // With no audio recorded yet, the take is just the ramp, so fade-in and fade-out lie over each
    // other. Frame 119 gets 120/240 * 121/240, about a quarter of the input.
    f.recorder.requestStop();
    f.pushConstant (1, 512, 0.5f, 0.5f);

    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::finished);
    const auto take = f.closeAndRead();
    expectFadedConstant (take, 240, 240, 0.5f, 0.5f);
}

TEST (VaultRecorder, stopAt44kEndsFiveMillisecondsAfterTheRequest)
{
    RecorderFixture f (44100.0);
    // 44100 * 0.005 is 220.5, and the half frame is dropped.
    ASSERT_EQ (f.recorder.getRampLength(), 220);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    f.pushConstant (3, 100, 0.25f, 0.25f);
    f.recorder.requestStop();
    // The fade-out spans block borders: it uses 100, 100 and 20 frames of these three blocks, so
    // the take ends at 300 + 220 = 520.
    f.pushConstant (3, 100, 0.25f, 0.25f);
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::finished);
    expectFadedConstant (f.closeAndRead(), 520, 220, 0.25f, 0.25f);
}

TEST (VaultRecorder, blocksLongerThanTheScratchBufferLeaveNoGap)
{
    // A 10,000-sample block reaches the faded path at the start and again at the stop.
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    f.pushConstant (2, 10000, 0.5f, -0.25f);
    f.recorder.requestStop();
    f.pushConstant (1, 10000, 0.5f, -0.25f);

    EXPECT_EQ (f.recorder.writtenSamples.load(), 20240);
    expectFadedConstant (f.closeAndRead(), 20240, 240, 0.5f, -0.25f);
}

TEST (VaultRecorder, monoOutputFillsBothChannels)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    std::vector<float> mono (512);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = patternLeft ((int64_t) i * 97);
    for (int b = 0; b < 4; ++b)
        f.recorder.pushBlock (mono.data(), nullptr, 512);
    f.recorder.requestStop();
    f.recorder.pushBlock (mono.data(), nullptr, 512);

    const auto take = f.closeAndRead();
    ASSERT_EQ (take.frames(), 2048 + 240);
    // Both channels take the same path, fades and rounding included, so they have to match exactly
    // and no tolerance is needed.
    for (int i = 0; i < take.frames(); ++i)
        ASSERT_EQ (take.audio.getSample (0, i), take.audio.getSample (1, i)) << i;
    EXPECT_NEAR (take.audio.getSample (0, 1000), mono[1000 % 512], takeTolerance);
}

TEST (VaultRecorder, takeEndsByItselfAtSixHundredSeconds)
{
    // At 100 Hz six hundred seconds are 60,000 samples; the ramp is its minimum of 32.
    RecorderFixture f (100.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    EXPECT_EQ (f.recorder.maxSamples.load(), 60000);
    EXPECT_EQ (f.recorder.getRampLength(), 32);

    int blocks = 0;
    // The bound of 1000 blocks keeps the test from hanging if the limit fails to end the take.
    while (f.recorder.state.load() != VaultRecorder::finished && blocks < 1000)
    {
        f.pushConstant (1, 64, 0.5f, 0.5f);
        ++blocks;
    }
    // 937 * 64 = 59,968, which leaves 32 frames to the limit of 60,000.
    EXPECT_EQ (blocks, 938); // 937 whole blocks and 32 samples of the last
    EXPECT_EQ (f.recorder.writtenSamples.load(), 60000);
    // A finished take ignores further blocks, so the count has to stay where it is.
    f.pushConstant (1, 64, 0.5f, 0.5f);
    EXPECT_EQ (f.recorder.writtenSamples.load(), 60000);
    expectFadedConstant (f.closeAndRead(), 60000, 32, 0.5f, 0.5f);
}

TEST (VaultRecorder, stopWithinTheLastRampBeforeTheLimitEndsFadedAtTheLimit)
{
    // Ten samples before the limit the limit's own fade-out is under way; a stop asked for then
    // would end 32 samples later, past the limit, but the take ends at the limit and fades to it.
    RecorderFixture f (100.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    // Leaves the take at 59,990. The limit's fade-out covers the last 32 frames, from 59,968 on,
    // while a ramp counted from the stop would run to 60,022.
    f.pushConstant (5999, 10, 0.5f, 0.5f);
    ASSERT_EQ (f.recorder.writtenSamples.load(), 59990);
    f.recorder.requestStop();
    f.pushConstant (1, 10, 0.5f, 0.5f);

    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::finished);
    const auto take = f.closeAndRead();
    expectFadedConstant (take, 60000, 32, 0.5f, 0.5f);
    // A fade restarted by the stop would still be loud here; the limit's own fade has come down to
    // 1/32.
    EXPECT_NEAR (take.audio.getSample (0, 59999), 0.5f / 32, takeTolerance);
}

TEST (VaultRecorder, lengthLimitFollowsTheRate)
{
    const struct
    {
        double rate;
        // 600 seconds times the rate, up to a cap: 44,100 * 600 = 26,460,000, but 4,000,000 * 600
        // = 2,400,000,000 does not fit an int and gives the capped value.
        int maxSamples;
    } rows[] = { { 44100.0, 26460000 }, { 48000.0, 28800000 }, { 192000.0, 115200000 }, { 4.0e6, 1073741823 } };

    for (const auto& row : rows)
    {
        RecorderFixture f (row.rate);
        ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
        EXPECT_EQ (f.recorder.maxSamples.load(), row.maxSamples) << row.rate;
        // An armed take turns aborted at once, without waiting for a block, so it can be discarded
        // right away and the next row starts clean.
        f.recorder.requestAbort();
        f.recorder.discardAbortedTake();
    }
}

TEST (VaultRecorder, theTakeFileReadsAsAWavWhileItIsStillBeingRecorded)
{
    // What a crash leaves behind is the temporary file as it was: its header must keep up.
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    // The integer division gives 281 blocks, or 143,872 frames. No stop follows, so the take is
    // still rolling while its file is read.
    f.pushConstant (3 * 48000 / 512, 512, 0.5f, -0.5f);

    test::WavContents live;
    // The IO thread writes in its own time, so the file is read again every 10 ms until its header
    // accounts for two of the almost three seconds pushed.
    for (int waited = 0; waited < 30000 && live.frames() < 2 * 48000; waited += 10)
    {
        juce::Thread::sleep (10);
        live = readWav (f.recorder.getTakeFile());
    }
    ASSERT_GE (live.frames(), 2 * 48000);
    EXPECT_EQ (live.sampleRate, 48000.0);
    EXPECT_NEAR (live.audio.getSample (0, 48000), 0.5f, takeTolerance);
    EXPECT_NEAR (live.audio.getSample (1, live.frames() - 1), -0.5f, takeTolerance);
}

TEST (VaultRecorder, tempFileIsHiddenFromTheTakeList)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    const auto name = f.recorder.getTakeFile().getFileName();
    EXPECT_TRUE (name.startsWith (".qv_take_"));
    EXPECT_TRUE (name.endsWith (".tmp.wav"));
    EXPECT_EQ (f.recorder.getTakeFile().getParentDirectory(), f.vault.vault());

    // What is left between prefix and suffix is a decimal part, an underscore and a lower-case
    // hexadecimal part.
    const auto middle = name.fromFirstOccurrenceOf (".qv_take_", false, false).upToFirstOccurrenceOf (".tmp.wav", false, false);
    EXPECT_TRUE (middle.upToFirstOccurrenceOf ("_", false, false).containsOnly ("0123456789"));
    EXPECT_TRUE (middle.fromFirstOccurrenceOf ("_", false, false).containsOnly ("0123456789abcdef"));

    std::vector<TakeInfo> list;
    listTakes (list);
    EXPECT_TRUE (list.empty());
}

// --- Errors and states -------------------------------------------------------------------------

TEST (VaultRecorderErrors, notPrepared)
{
    // Built without RecorderFixture, whose constructor would already call prepare.
    const ScopedVaultFolder vault;
    VaultRecorder recorder;
    EXPECT_EQ (recorder.startTake (vault.vault()), "Vault recorder is not prepared (no audio yet)");
    EXPECT_EQ (recorder.state.load(), VaultRecorder::idle);
}

TEST (VaultRecorderErrors, alreadyRollingIncludingAFinishedTake)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    EXPECT_EQ (f.recorder.startTake (f.vault.vault()), "A take is already rolling");
    f.recorder.requestStop();
    f.pushConstant (1, 512, 0.1f, 0.1f);
    ASSERT_EQ (f.recorder.state.load(), VaultRecorder::finished);
    // A finished take still occupies the recorder until it is released or ended, so its file
    // cannot be replaced by a new one.
    EXPECT_EQ (f.recorder.startTake (f.vault.vault()), "A take is already rolling");
}

TEST (VaultRecorderErrors, vaultFolderCannotBeCreated)
{
    RecorderFixture f (48000.0);
    // A plain file stands where the parent folder would have to be, so creating the Vault folder
    // below it fails for every user.
    const auto blocker = f.vault.scratch().file ("plain file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_EQ (f.recorder.startTake (blocker.getChildFile ("Vault")),
               "Could not create " + blocker.getChildFile ("Vault").getFullPathName());
}

#if JUCE_LINUX
TEST (VaultRecorderErrors, takeFileCannotBeOpened)
{
    // /proc/self is a folder in which nobody, not even root, can create files.
    RecorderFixture f (48000.0);
    EXPECT_EQ (f.recorder.startTake (juce::File ("/proc/self")), "Could not open the take file");
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::idle);
}
#endif

TEST (VaultRecorderErrors, writerThatCannotBeCreatedLeavesNoFile)
{
    // Overriding one overload hides the others of the same name, so the using declaration brings
    // the base class's back. The null return stands for a format that refuses the settings.
    struct Refusing : juce::WavAudioFormat
    {
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, const juce::AudioChannelSet&, int,
                                                  const juce::StringPairArray&, int) override
        {
            return nullptr;
        }
        using juce::WavAudioFormat::createWriterFor;
    } refusing;

    RecorderFixture f (48000.0);
    EXPECT_EQ (f.recorder.startTake (f.vault.vault(), refusing), "WAV writer could not be created");
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::idle);
    // An empty folder shows that a failed start takes its temporary file with it.
    EXPECT_TRUE (test::childNames (f.vault.vault()).isEmpty());
}

TEST (VaultRecorderStates, endingAtPrepareHandsOverAFinishedTake)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    f.pushConstant (4, 512, 0.5f, 0.5f);
    f.recorder.requestStop();
    f.pushConstant (1, 512, 0.5f, 0.5f);
    ASSERT_EQ (f.recorder.state.load(), VaultRecorder::finished);

    // The take is handed over before prepare runs, so the new rate and its ramp of 480 do not
    // touch audio already faded at 48 kHz with 240.
    auto ended = f.recorder.endTakeInProgress();
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::idle);
    f.recorder.prepare (96000.0, f.io.thread);
    EXPECT_EQ (f.recorder.getRampLength(), 480);

    ASSERT_TRUE (ended.exists());
    EXPECT_EQ (ended.frames, 2048 + 240);
    EXPECT_EQ (ended.fadeOutFrames, 0);
    ended.writer.reset();
    expectFadedConstant (readWav (ended.file), 2048 + 240, 240, 0.5f, 0.5f);
}

TEST (VaultRecorderStates, endingAtPrepareThrowsAwayAnArmedTake)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    const auto file = f.recorder.getTakeFile();
    // Arming already creates the file, before any audio arrives, so ending an armed take has
    // something to delete.
    ASSERT_TRUE (file.existsAsFile());

    EXPECT_FALSE (f.recorder.endTakeInProgress().exists());
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::idle);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (f.recorder.startTake (f.vault.vault()), "");
}

TEST (VaultRecorderStates, endingAtPrepareCutsOffARecordingTakeWithItsFadeStillToApply)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    f.pushConstant (2, 512, 0.5f, 0.5f);
    const auto file = f.recorder.getTakeFile();

    auto ended = f.recorder.endTakeInProgress();
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::idle);
    ASSERT_TRUE (ended.exists());
    EXPECT_EQ (ended.file, file);
    EXPECT_EQ (ended.frames, 1024);
    // The audio callback gets no chance to fade a take that is cut off here. The recorder reports
    // the ramp it still owes, and whoever files the take has to apply it.
    EXPECT_EQ (ended.fadeOutFrames, 240);

    // Nothing more reaches the ended take, and the next one starts at once.
    f.pushConstant (2, 512, 0.5f, 0.5f);
    EXPECT_EQ (f.recorder.writtenSamples.load(), 1024);
    EXPECT_EQ (f.recorder.startTake (f.vault.vault()), "");

    // The ended take owns its writer, so it can be closed after the next take has started. Its
    // last frame still has full level, since no fade has been written.
    ended.writer.reset();
    const auto take = readWav (file);
    ASSERT_EQ (take.frames(), 1024);
    EXPECT_NEAR (take.audio.getSample (0, 1023), 0.5f, takeTolerance);
}

TEST (VaultRecorderStates, aLiveTakeFileIsClaimedUntilItIsHandedOnAndFiled)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    const auto file = f.recorder.getTakeFile();
    // Tries to claim the file and reports whether that failed. The trial claim is a temporary that
    // ends with the statement, so a successful try does not keep the file claimed.
    const auto claimedByOthers = [&file] {
        return ! platform::FileClaim (file, platform::FileClaim::Opening::existingOnly).isHeld();
    };

    EXPECT_TRUE (claimedByOthers());
    f.pushConstant (2, 512, 0.5f, 0.5f);
    auto ended = f.recorder.endTakeInProgress();
    EXPECT_TRUE (claimedByOthers());
    ended.writer.reset();
    // The claim outlives the writer: the file is complete but not yet filed, and it stays claimed
    // until the claim itself is dropped.
    EXPECT_TRUE (claimedByOthers());
    ended.claim.reset();
    EXPECT_FALSE (claimedByOthers());

    // An aborted take gives its claim up with its file.
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    const auto second = f.recorder.getTakeFile();
    f.recorder.requestAbort();
    f.recorder.discardAbortedTake();
    EXPECT_FALSE (second.exists());
}

// A re-preparation ends a take and the next one starts at once, many times within a millisecond:
// each gets a temporary file of its own while the ended ones still hold theirs.
TEST (VaultRecorderStates, takesStartedRightAfterTheLastOneEndedEachGetAFileOfTheirOwn)
{
    RecorderFixture f (48000.0);
    // Keeps every ended take with its writer and claim, so all 200 files stay in use together.
    // Declared after the fixture, the vector is destroyed before the IO thread stops.
    std::vector<VaultRecorder::EndedTake> ended;
    juce::StringArray names;
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "") << "take " << i;
        names.add (f.recorder.getTakeFile().getFileName());
        f.pushConstant (1, 64, 0.5f, 0.5f);
        ended.push_back (f.recorder.endTakeInProgress());
    }

    auto unique = names;
    // The false makes the comparison case-sensitive, so names differing just in case count as
    // different.
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), names.size());
    for (const auto& name : names)
        EXPECT_TRUE (VaultRecorder::isTemporaryTakeName (name)) << name;
}

#if JUCE_LINUX
// The disk fills up while the take rolls (here: the file may not grow past 200 kB): the take ends
// by itself where the disk stopped taking it, and says so to whoever files it.
TEST (VaultRecorderStates, aFullDiskEndsTheTakeWhereTheDiskStoppedTakingIt)
{
    // A frame is two channels of three bytes. The limit leaves room for (204,800 - 104) / 6 =
    // 34,116 whole frames, reached in the 67th block of 512.
    constexpr juce::int64 diskBytes = 200 * 1024, headerBytes = 104, frameBytes = 6;
    RecorderFixture f (48000.0);
    // Held in an optional so that the limit can be lifted in mid-test, before the file is repaired
    // and read.
    std::optional<test::ScopedFileSizeLimit> fullDisk;
    fullDisk.emplace ((rlim_t) diskBytes);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");

    // Paced, so that the IO thread writes while the blocks come; the first block starts the take.
    f.pushConstant (1, 512, 0.5f, 0.25f);
    for (int block = 1; block < 4000 && f.recorder.state.load() == VaultRecorder::recording; ++block)
    {
        juce::Thread::sleep (1);
        f.pushConstant (1, 512, 0.5f, 0.25f);
    }
    ASSERT_EQ (f.recorder.state.load(), VaultRecorder::finished);
    // No stop was requested, so the end came from the failed write.
    EXPECT_FALSE (f.recorder.stopRequested.load());

    auto ended = f.recorder.releaseFinishedTake();
    ASSERT_TRUE (ended.exists());
    ASSERT_NE (ended.status, nullptr);
    EXPECT_TRUE (ended.status->writeFailed.load());
    // The writer is destroyed while the limit still holds, so what is left in the FIFO cannot slip
    // into the file after all.
    ended.writer.reset();
    fullDisk.reset();

    EXPECT_LE (ended.file.getSize(), diskBytes);
    // The header may name another length than the data that arrived, so its length fields are
    // fitted to the real file size before reading.
    fitWavLengthsToData (ended.file);
    const auto take = readWav (ended.file);
    EXPECT_EQ (take.frames(), (ended.file.getSize() - headerBytes) / frameBytes);
    // Allows at most two pieces of 4096 bytes to be missing: (204,800 - 8,192) / 6 = 32,768
    // frames.
    EXPECT_GT (take.frames(), (diskBytes - 2 * 4096) / frameBytes) << "the disk was used to its end";
    // The recorder counted frames that never reached the disk, so ended.frames is an upper bound
    // and not the length of the file.
    EXPECT_LT (take.frames(), ended.frames);
    EXPECT_NEAR (take.audio.getSample (0, take.frames() - 1), 0.5f, takeTolerance);
}
#endif

TEST (VaultRecorderStates, abortRequestedBeforeTheFirstBlock)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    // Setting the flag directly leaves the take armed, so it is pushBlock that has to act on it.
    // requestAbort() would end an armed take by itself.
    f.recorder.abortRequested.store (true);
    f.pushConstant (1, 512, 0.5f, 0.5f);
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::aborted);
    EXPECT_EQ (f.recorder.writtenSamples.load(), 0);

    const auto file = f.recorder.getTakeFile();
    f.recorder.discardAbortedTake();
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::idle);
    EXPECT_FALSE (file.exists());
}

TEST (VaultRecorderStates, abortWhileRecordingEndsAsAborted)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    f.pushConstant (2, 512, 0.5f, 0.5f);
    f.recorder.requestAbort();
    // Once audio is rolling, an abort waits for the next block and fades out over a ramp like a
    // stop, hence the 240 frames on top of 1024.
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::recording);
    f.pushConstant (1, 512, 0.5f, 0.5f);
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::aborted);
    EXPECT_EQ (f.recorder.writtenSamples.load(), 1024 + 240);
}

// --- Real-time behaviour -----------------------------------------------------------------------

TEST (VaultRecorderRealtime, pushingAllocatesNothing)
{
    RecorderFixture f (48000.0);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    // The buffers are allocated before the counting scope opens, and the result is checked after
    // it closes, so that neither is counted.
    std::vector<float> l (8192, 0.25f), r (8192, -0.25f);

    int64_t allocations = 0;
    {
        const test::AllocationScope scope;
        f.recorder.pushBlock (l.data(), r.data(), 8192); // faded path, in pieces
        for (int b = 0; b < 50; ++b)
            f.recorder.pushBlock (l.data(), r.data(), 512); // plain path
        f.recorder.requestStop();
        f.recorder.pushBlock (l.data(), nullptr, 512);  // fade-out
        f.recorder.pushBlock (l.data(), r.data(), 512); // finished: ignored
        allocations = scope.allocations() + scope.deallocations();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::finished);
}

TEST (VaultRecorderRealtime, pacedFeedArrivesWhole)
{
    // Sixty seconds at 96 kHz in 64-sample blocks, fed at twenty times real time: each 10 ms of
    // audio goes in as one burst followed by a pause, as an audio thread delivers it. The IO
    // thread keeps up even at this pace, so at real time nothing is lost either.
    constexpr double rate = 96000.0;
    constexpr int blockSize = 64;
    // The cast applies before the division: 5,760,000 / 64 = 90,000 blocks. In the same way a
    // burst is 960 / 64 = 15 blocks.
    constexpr int totalBlocks = (int) (60 * rate) / blockSize;
    constexpr int blocksPerBurst = (int) (rate * 0.01) / blockSize;
    constexpr double speedUp = 20.0;

    RecorderFixture f (rate);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");
    std::vector<float> l (blockSize), r (blockSize);
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int b = 0; b < totalBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            l[(size_t) i] = patternLeft ((int64_t) b * blockSize + i);
            r[(size_t) i] = patternRight ((int64_t) b * blockSize + i);
        }
        f.recorder.pushBlock (l.data(), r.data(), blockSize);

        if ((b + 1) % blocksPerBurst == 0)
        {
            // Due times count from the start, so an overlong sleep is made up for by the next
            // burst instead of adding up. The first burst is due after 1000 * 15 * 64 / 96,000 /
            // 20 = 0.5 ms, and the whole feed takes about three seconds.
            const double due = start + 1000.0 * (b + 1) * blockSize / rate / speedUp;
            while (juce::Time::getMillisecondCounterHiRes() < due)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    }
    f.recorder.requestStop();
    // The ramp of 480 frames needs seven and a half blocks, so the last buffer is pushed again
    // until the take has ended.
    while (f.recorder.state.load() == VaultRecorder::recording)
        f.recorder.pushBlock (l.data(), r.data(), blockSize);

    const int ramp = f.recorder.getRampLength();
    const int total = totalBlocks * blockSize + ramp;
    EXPECT_EQ (f.recorder.writtenSamples.load(), total);

    const auto take = f.closeAndRead();
    ASSERT_EQ (take.frames(), total);
    int wrong = 0;
    // Leaves out both ramps: the fades change the level there, and the fade-out repeats the last
    // block instead of following the pattern.
    for (int p = ramp; p < totalBlocks * blockSize; ++p)
        if (std::abs (take.audio.getSample (0, p) - patternLeft (p)) > takeTolerance
            || std::abs (take.audio.getSample (1, p) - patternRight (p)) > takeTolerance)
            if (wrong++ < 5)
                ADD_FAILURE() << "frame " << p << " does not hold its own audio";
    EXPECT_EQ (wrong, 0);
}

TEST (VaultRecorderRealtime, overloadDropsWholeBlocksAndKeepsAValidFile)
{
    constexpr int blockSize = 64;
    constexpr int pushedBlocks = 40000; // more than the FIFO holds

    RecorderFixture f (48000.0);
    // The stall begins before the take does, so all its audio stays in the FIFO. Declared after
    // the fixture, it is also removed before the thread ends if an ASSERT returns early.
    auto stalled = std::make_unique<StalledDisk> (f.io.thread);
    ASSERT_EQ (f.recorder.startTake (f.vault.vault()), "");

    std::vector<float> l (blockSize), r (blockSize);
    for (int b = 0; b < pushedBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            l[(size_t) i] = patternLeft ((int64_t) b * blockSize + i);
            r[(size_t) i] = patternRight ((int64_t) b * blockSize + i);
        }
        f.recorder.pushBlock (l.data(), r.data(), blockSize);
    }
    f.recorder.requestStop();
    while (f.recorder.state.load() == VaultRecorder::recording)
        f.recorder.pushBlock (l.data(), r.data(), blockSize);

    // Every push returned although the disk took nothing: the audio thread never waited on it.
    EXPECT_EQ (f.recorder.state.load(), VaultRecorder::finished);
    // Dropped blocks count as well: 40,000 * 64 + 240 = 2,560,240, far more than the file will
    // hold.
    EXPECT_EQ (f.recorder.writtenSamples.load(), pushedBlocks * blockSize + 240);
    // The disk has to take data again before the writer is closed, as closing it writes out what
    // the FIFO holds.
    stalled->release();
    stalled.reset();

    const auto take = f.closeAndRead();
    ASSERT_TRUE (take.valid);
    // Whole 64-sample blocks until the FIFO was full; of the fade-out (64, 64, 64 and 48 samples)
    // only the last, shorter piece fitted into the room that was left.
    const int acceptedBlocks = (VaultRecorder::fifoSamples - 1) / blockSize;
    ASSERT_EQ (take.frames(), acceptedBlocks * blockSize + 48);

    int wrong = 0;
    for (int p = 240; p < acceptedBlocks * blockSize; ++p)
        if (std::abs (take.audio.getSample (0, p) - patternLeft (p)) > takeTolerance
            || std::abs (take.audio.getSample (1, p) - patternRight (p)) > takeTolerance)
            if (wrong++ < 5)
                ADD_FAILURE() << "frame " << p << " is not the block that was pushed there";
    EXPECT_EQ (wrong, 0);
}
} // namespace
} // namespace qv
