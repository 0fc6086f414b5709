// What becomes of takes when the host re-prepares or closes the plug-in, after a crash, and while
// the host's thread and the message thread work on the Vault at once.
#include "VaultProcessorFixture.h"
#include "HostileFiles.h"
#include "ProcessorInternals.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qv
{
namespace
{
using test::childNames;
using test::ProcessorFixture;
using test::readWav;

constexpr int hangGuardMs = 30000;

/** The names in the Vault folder that the take list hides. */
juce::StringArray hiddenNames (const juce::File& vault)
{
    juce::StringArray hidden;
    for (const auto& name : childNames (vault))
        if (test::isHiddenName (name))
            hidden.add (name);
    return hidden;
}

/** Holds every conversion until released, as a very slow disk would. The events are shared with the
    conversion, which may outlive this object on the Vault IO thread. */
struct HeldConversion
{
    struct Events
    {
        juce::WaitableEvent entered { true }, released { true };
    };

    explicit HeldConversion (TakeFinaliser& finaliser)
    {
        finaliser.convert = [held = events] (const juce::File& destination, const juce::File& recording,
                                             const VaultSettings& settings, int fadeOutFrames) {
            held->entered.signal();
            held->released.wait (-1);
            return transcodeTake (destination, recording, settings, fadeOutFrames);
        };
    }

    ~HeldConversion() { release(); }

    bool waitUntilConverting() { return events->entered.wait (hangGuardMs); }
    void release() { events->released.signal(); }

    std::shared_ptr<Events> events = std::make_shared<Events>();
};

// --- A take in progress when the host re-prepares or closes -----------------------------------

enum class HostEnds
{
    prepare,
    close
};

void PrintTo (HostEnds ends, std::ostream* os)
{
    *os << (ends == HostEnds::prepare ? "prepare" : "close");
}

class TakeInProgress : public ::testing::TestWithParam<HostEnds>
{};

TEST_P (TakeInProgress, endsAsAFadedNumberedTakeOfEveryFrameRecorded)
{
    ProcessorFixture f;
    f.setSampleName ("Sine");
    f.loadSine();
    qv::test::internals (*f.processor).vaultSettings.bits = 24;
    const auto vault = f.vault.vault();

    ASSERT_EQ (f.processor->startVaultTake(), "");
    const auto received = f.playNote (10);
    ASSERT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::recording);

    if (GetParam() == HostEnds::prepare)
    {
        f.processor->prepareToPlay (48000.0, 512);
        EXPECT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::idle);
        f.finalise();
    }
    else
    {
        f.processor.reset();
    }

    EXPECT_EQ (childNames (vault), juce::StringArray ({ "Sine TAKE 001.wav" }));
    const auto take = readWav (vault.getChildFile ("Sine TAKE 001.wav"));
    ASSERT_EQ (take.frames(), 5120);
    EXPECT_EQ (test::countWrongFrames (take, received, 5120, 240), 0);
    EXPECT_NEAR (take.audio.getSample (0, 5119), received.getSample (0, 5119) / 240.0f, 4.0 / (1 << 23));
}

INSTANTIATE_TEST_SUITE_P (HostEnds, TakeInProgress, ::testing::Values (HostEnds::prepare, HostEnds::close),
                          [] (const auto& testInfo) { return testInfo.param == HostEnds::prepare ? "prepare" : "close"; });

TEST (VaultLifecycle, repeatedRePreparesLeaveOneTakeEachAndNoHiddenFile)
{
    ProcessorFixture f;
    const auto vault = f.vault.vault();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ (f.processor->startVaultTake(), "");
        f.process (4);
        f.processor->prepareToPlay (i % 2 == 0 ? 44100.0 : 48000.0, 512);
    }
    f.finalise();

    EXPECT_EQ (childNames (vault),
               juce::StringArray ({ "TOKEN TAKE 001.wav", "TOKEN TAKE 002.wav", "TOKEN TAKE 003.wav" }));
    EXPECT_EQ (f.processor->getTakes().size(), 3u);
    EXPECT_EQ (f.processor->takePendingMessage().path, vault.getChildFile ("TOKEN TAKE 003.wav").getFullPathName());
}

TEST (VaultLifecycle, closeFilesAFinishedTakeTheTimerHasNotMoved)
{
    ProcessorFixture f;
    f.recordShortTake();
    const auto vault = f.vault.vault();
    f.processor.reset();

    EXPECT_EQ (childNames (vault), juce::StringArray ({ "TOKEN TAKE 001.wav" }));
    EXPECT_EQ (readWav (vault.getChildFile ("TOKEN TAKE 001.wav")).frames(), 5360);
}

// --- After a crash -----------------------------------------------------------------------------

TEST (VaultLifecycle, aCrashLeftoverIsRecoveredAtTheNextStartAsAnUnconvertedTake)
{
    const test::ScopedVaultFolder folder;
    const auto vault = folder.vault();
    ASSERT_TRUE (vault.createDirectory().wasOk());
    ASSERT_TRUE (vault.getChildFile ("Bass TAKE 004.wav").replaceWithText ("x"));

    const auto leftover = vault.getChildFile (".qv_take_1700000000000_7f00aa.tmp.wav");
    ASSERT_TRUE (test::writeWav (leftover, test::makeSine (440.0, 44100.0, 4410, 0.5f, 2), 44100.0, 24));
    juce::MemoryBlock recorded;
    ASSERT_TRUE (leftover.loadFileAsData (recorded));

    QuorvelProcessor processor;

    EXPECT_EQ (childNames (vault), juce::StringArray ({ "Bass TAKE 004.wav", "TOKEN TAKE 005 UNCONVERTED.wav" }));
    juce::MemoryBlock kept;
    ASSERT_TRUE (vault.getChildFile ("TOKEN TAKE 005 UNCONVERTED.wav").loadFileAsData (kept));
    EXPECT_EQ (kept, recorded);
    ASSERT_EQ (processor.getTakes().size(), 2u);
    EXPECT_EQ (processor.takePendingMessage().path,
               vault.getChildFile ("TOKEN TAKE 005 UNCONVERTED.wav").getFullPathName());
}

// A crash leaves the header as it was at its last update, a second or less behind the audio that
// reached the disk after it, and the audio ending in part of a frame.
TEST (VaultLifecycle, aCrashLeftoverWhoseHeaderIsBehindItsAudioIsRecoveredWithEveryFrame)
{
    const test::ScopedVaultFolder folder;
    const auto vault = folder.vault();
    ASSERT_TRUE (vault.createDirectory().wasOk());

    constexpr int frames = 5 * 48000 + 1234, framesInHeader = 4 * 48000, frameBytes = 6;
    const auto recorded = test::makeSine (440.0, 48000.0, frames, 0.5f, 2);
    const auto leftover = vault.getChildFile (".qv_take_1700000000000_7f00aa_7.tmp.wav");
    ASSERT_TRUE (test::writeWav (leftover, recorded, 48000.0, 24));
    ASSERT_TRUE (test::setWavLengths (leftover, framesInHeader * frameBytes));
    ASSERT_TRUE (leftover.appendData ("\x01\x02\x03\x04", 4));
    ASSERT_EQ (readWav (leftover).frames(), framesInHeader);

    QuorvelProcessor processor;

    EXPECT_EQ (childNames (vault), juce::StringArray ({ "TOKEN TAKE 001 UNCONVERTED.wav" }));
    const auto kept = readWav (vault.getChildFile ("TOKEN TAKE 001 UNCONVERTED.wav"));
    ASSERT_EQ (kept.frames(), frames);
    int wrong = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            if (std::abs (kept.audio.getSample (c, i) - recorded.getSample (c, i)) > 1.0f / (1 << 22))
                ++wrong;
    EXPECT_EQ (wrong, 0);
}

/** A FIFO named like a leftover take is none: the next start leaves it alone and returns. */
TEST (VaultLifecycle, aFifoNamedLikeALeftoverIsNeitherOpenedNorKept)
{
    const test::ScopedVaultFolder folder;
    const auto vault = folder.vault();
    ASSERT_TRUE (vault.createDirectory().wasOk());
    const auto fifo = vault.getChildFile (".qv_take_1700000000000_7f00ab.tmp.wav");
    ASSERT_TRUE (test::makeFifo (fifo));

    std::unique_ptr<QuorvelProcessor> processor;
    ASSERT_TRUE (test::returnsInTime ([&] { processor = std::make_unique<QuorvelProcessor>(); }, { fifo }));
    EXPECT_EQ (childNames (vault), juce::StringArray ({ fifo.getFileName() }));
    EXPECT_TRUE (processor->getTakes().empty());
}

TEST (VaultLifecycle, aTakeAnotherInstanceIsRecordingIsNoLeftover)
{
    ProcessorFixture recording;
    ASSERT_EQ (recording.processor->startVaultTake(), "");
    recording.process (4);
    const auto live = qv::test::internals (*recording.processor).vaultRecorder.getTakeFile();

    // A second instance starts while the first records into the same Vault.
    QuorvelProcessor starting;
    EXPECT_TRUE (live.existsAsFile());
    EXPECT_TRUE (starting.getTakes().empty());

    recording.processor->requestVaultStop();
    recording.process (1);
    recording.finalise();
    EXPECT_EQ (childNames (recording.vault.vault()), juce::StringArray ({ "TOKEN TAKE 001.wav" }));
    EXPECT_EQ (readWav (recording.vault.vault().getChildFile ("TOKEN TAKE 001.wav")).frames(), 2048 + 240);
}

// --- Two threads at once -----------------------------------------------------------------------

TEST (VaultLifecycle, takesStartedWhileTheHostRePreparesInALoopAreAllValid)
{
    // The host's thread re-prepares at another rate and plays a note, over and over; the message
    // thread starts, stops and finalises takes meanwhile. A take that began at one rate and went on
    // at the next would play the note off pitch.
    ProcessorFixture f;
    f.loadSine();
    const auto vault = f.vault.vault();
    std::atomic<bool> hostDone { false };

    std::thread host ([&] {
        const double rates[] = { 44100.0, 48000.0, 96000.0 };
        juce::AudioBuffer<float> block (2, 256);
        for (int i = 0; i < 90; ++i)
        {
            f.processor->prepareToPlay (rates[i % 3], 256);
            for (int b = 0; b < 48; ++b)
            {
                juce::MidiBuffer midi;
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
                f.processor->processBlock (block, midi);
            }
        }
        hostDone = true;
    });

    int started = 0;
    juce::StringArray errors;
    for (int i = 0; ! hostDone.load(); ++i)
    {
        const auto error = f.processor->startVaultTake();
        if (error.isEmpty())
            ++started;
        else if (error != "A take is already rolling")
            errors.addIfNotAlreadyThere (error);
        if (i % 4096 == 4095)
            f.processor->requestVaultStop();
        f.processor->finaliseTake();
    }
    host.join();

    f.processor.reset();
    EXPECT_GT (started, 0);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString (", ");
    EXPECT_TRUE (hiddenNames (vault).isEmpty()) << hiddenNames (vault).joinIntoString (", ");

    int measured = 0;
    for (const auto& name : childNames (vault))
    {
        const auto take = readWav (vault.getChildFile (name));
        EXPECT_TRUE (name.startsWith ("TOKEN TAKE ") && name.endsWith (".wav") && ! name.contains ("UNCONVERTED")) << name;
        ASSERT_TRUE (take.valid) << name;
        EXPECT_EQ (take.sampleRate, 48000.0) << name;
        EXPECT_GT (take.frames(), 0) << name;

        // Takes long enough to measure, away from their fades.
        constexpr int window = 4096;
        if (take.frames() >= window + 1024)
        {
            EXPECT_NEAR (test::dominantFrequency (take.audio.getReadPointer (0, 512), window, 48000.0), 440.0, 3.0) << name;
            ++measured;
        }
    }
    EXPECT_GT (measured, 0);
}

// --- Filing takes off the message thread -------------------------------------------------------

TEST (VaultLifecycle, prepareAndStateCallsDoNotWaitForAConversion)
{
    ProcessorFixture f;
    HeldConversion held (qv::test::internals (*f.processor).takeFinaliser);
    f.recordShortTake();

    // The message thread's tick hands the take over and returns; the conversion is held on the
    // Vault IO thread.
    std::thread message ([&f] { f.processor->finaliseTake(); });
    const bool converting = held.waitUntilConverting();

    juce::WaitableEvent hostReturned;
    juce::MemoryBlock state;
    std::thread host ([&] {
        f.processor->prepareToPlay (44100.0, 256);
        f.processor->getStateInformation (state);
        hostReturned.signal();
    });
    const bool returnedWhileConverting = hostReturned.wait (hangGuardMs);

    held.release();
    host.join();
    message.join();

    ASSERT_TRUE (converting);
    EXPECT_TRUE (returnedWhileConverting);
    EXPECT_GT (state.getSize(), 0u);
    f.finalise();
    EXPECT_EQ (readWav (f.vault.vault().getChildFile ("TOKEN TAKE 001.wav")).frames(), 5360);
}

TEST (VaultLifecycle, destructionWaitsForAConversionAndLeavesACompleteTake)
{
    ProcessorFixture f;
    HeldConversion held (qv::test::internals (*f.processor).takeFinaliser);
    f.recordShortTake();
    const auto vault = f.vault.vault();
    f.processor->finaliseTake();
    ASSERT_TRUE (held.waitUntilConverting());

    // The host closes the plug-in from its own thread while the message thread goes on dispatching.
    juce::WaitableEvent destroyed;
    std::thread host ([&] {
        f.processor.reset();
        destroyed.signal();
    });

    // Longer than any time limit the destructor could put on its wait.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
    const bool destroyedWhileConverting = destroyed.wait (0);

    held.release();
    while (! destroyed.wait (0))
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();

    EXPECT_FALSE (destroyedWhileConverting);
    EXPECT_EQ (childNames (vault), juce::StringArray ({ "TOKEN TAKE 001.wav" }));
    EXPECT_EQ (readWav (vault.getChildFile ("TOKEN TAKE 001.wav")).frames(), 5360);
}

TEST (VaultLifecycle, destructionRightAfterALongTakeLeavesItComplete)
{
    // Thirty seconds: converting it takes a good while, and the close comes at once.
    ProcessorFixture f;
    f.loadSine();
    const auto vault = f.vault.vault();
    ASSERT_EQ (f.processor->startVaultTake(), "");
    f.playNote (30 * 48000 / 512);
    f.processor->requestVaultStop();
    f.process (1);
    ASSERT_EQ (f.processor->takeSnapshot().vaultState, VaultRecorder::finished);
    const int frames = qv::test::internals (*f.processor).vaultRecorder.writtenSamples.load();

    f.processor->finaliseTake();
    f.processor.reset();

    EXPECT_EQ (childNames (vault), juce::StringArray ({ "TOKEN TAKE 001.wav" }));
    const auto take = readWav (vault.getChildFile ("TOKEN TAKE 001.wav"));
    EXPECT_EQ (take.frames(), frames);
    EXPECT_NEAR (test::dominantFrequency (take.audio.getReadPointer (0, 4096), 4096, 48000.0), 440.0, 2.0);
}
} // namespace
} // namespace qv
