// Construction defaults, the content folders taken from the environment, the reverse switch's
// thread hand-off and the timer.
#include "library/ContentFolders.h"
#include "ProcessorInternals.h"
#include "processor/QuorvelProcessor.h"

#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <thread>

using qv::test::ScopedEnvironment;

// These tests check what a new processor reports, how two environment variables choose the content
// folder and the library file, and how the reverse switch reaches the playback sample. A reverse
// change never takes effect inside the parameter call: it waits for the message loop, either
// behind a flag that the timer takes or as an async update. The tests therefore look at the state
// before and after running that loop by hand. The last test destroys processors on a second thread
// while the loop is running.
TEST (ProcessorDefaults, freshInstanceHasNoSampleAndDefaultState)
{
    qv::QuorvelProcessor p;
    EXPECT_EQ (p.getName(), "Quorvel");
    EXPECT_EQ (p.getPageFileName(), "Quorvel.xml");
    EXPECT_EQ (p.takeSnapshot().sampleState, qv::SampleState::none);
    EXPECT_EQ (p.takeSnapshot().rootInfo.note, 60);
    EXPECT_EQ (p.takeSnapshot().rootInfo.source, qv::RootNoteSource::defaultNote);
    EXPECT_TRUE (p.takeSnapshot().rootInfo.description.isEmpty());
    EXPECT_EQ (p.getSampleData(), nullptr);
    EXPECT_EQ (p.getPlaybackSample(), nullptr);
    EXPECT_EQ (p.takeSnapshot().edits.trimStart, -1.0);
    EXPECT_EQ (p.takeSnapshot().edits.trimEnd, -1.0);
    EXPECT_EQ (p.takeSnapshot().edits.fadeInMs, 0.0f);
    EXPECT_EQ (p.takeSnapshot().edits.fadeOutCurve, 0);
    EXPECT_FALSE (p.takeSnapshot().edits.loopOn);
    EXPECT_FALSE (p.takeSnapshot().edits.manualLoopValid);
    EXPECT_TRUE (p.getVaultSettings().stereo);
    EXPECT_EQ (p.getVaultSettings().bits, 16);
    EXPECT_EQ (p.getVaultSettings().kitScale, 0);
    EXPECT_EQ (p.getGuiScale(), 1.0f);
    EXPECT_FALSE (qv::test::internals (p).presetSnapshot.isValid());
    EXPECT_TRUE (p.takeSnapshot().presetName.isEmpty());
    // The thread is already running once the constructor returns, with no prepare call or sample
    // load before it.
    EXPECT_TRUE (qv::test::internals (p).vaultThread.isThreadRunning());
    EXPECT_EQ (qv::test::internals (p).vaultThread.getThreadName(), "Quorvel Vault IO");
    EXPECT_EQ (p.getParameterTree().state.getType().toString(), "PARAMS");
}

TEST (ProcessorDefaults, fixedAnswers)
{
    qv::QuorvelProcessor p;
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    // The first argument selects the direction, and false means the output side.
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorDefaults, busLayouts)
{
    qv::QuorvelProcessor p;
    const struct
    {
        juce::AudioChannelSet set;
        bool supported;
    } cases[] = {
        { juce::AudioChannelSet::mono(), true },           { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::disabled(), false },      { juce::AudioChannelSet::createLCR(), false },
        { juce::AudioChannelSet::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        // Only an output bus is added, which matches a processor with no input channels. The
        // verdict therefore depends on the output set alone.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported) << c.set.getDescription();
    }
}

TEST (ContentFolders, contentDirectoryFromEnvironmentOrAppData)
{
    // The path is built from parts rather than taken from the code under test. On macOS the JUCE
    // location is the user's Library folder, hence the extra "Application Support" level.
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Application Support")
                             .getChildFile ("Velmira")
                             .getChildFile ("Quorvel");
    const auto custom = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv custom content");

    const struct
    {
        // No value stands for an unset variable. It is kept apart from the empty string so that
        // both are seen to fall back to the default folder.
        std::optional<juce::String> value;
        juce::File expected;
    } cases[] = {
        { std::nullopt, appData },
        { juce::String(), appData },
        { custom.getFullPathName(), custom },
    };

    for (const auto& c : cases)
    {
        const ScopedEnvironment env ("QUORVEL_CONTENT_DIR", c.value);
        EXPECT_EQ (qv::getContentDirectory(), c.expected) << c.value.value_or ("<unset>");
        // Only the custom folder is checked for existence, since the default one may already be
        // present on the machine that runs the tests.
        EXPECT_FALSE (c.expected == custom && custom.exists()) << "the folder is not created here";
    }
}

TEST (ContentFolders, libraryFileFromEnvironmentOrNone)
{
    const auto custom = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("my library.xml");
    {
        const ScopedEnvironment env ("QUORVEL_LIBRARY_FILE", std::nullopt);
        EXPECT_EQ (qv::getLibraryFileFromEnvironment(), juce::File());
    }
    {
        // A variable set to empty text counts as unset and gives the null File, not the working
        // directory.
        const ScopedEnvironment env ("QUORVEL_LIBRARY_FILE", juce::String());
        EXPECT_EQ (qv::getLibraryFileFromEnvironment(), juce::File());
    }
    {
        const ScopedEnvironment env ("QUORVEL_LIBRARY_FILE", custom.getFullPathName());
        EXPECT_EQ (qv::getLibraryFileFromEnvironment(), custom);
    }
}

namespace
{
// The parameter takes a normalised value, so 1 is on and 0 is off. Listeners run synchronously on
// the calling thread, so the thread that calls this helper decides which hand-off path is tested.
void setReverse (qv::QuorvelProcessor& p, bool on)
{
    p.getParameterTree().getParameter ("reverseOn")->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

// Blocks the caller while queued messages, async updates and timer callbacks are delivered. In
// these tests they run only inside this call, so the state stays put between calls.
void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A processor playing a rising ramp, so a reversed playback sample reads off its first frame. */
struct RampFixture
{
    RampFixture()
    {
        juce::AudioBuffer<float> ramp (1, 4800);
        // The ramp climbs from 0 to just under 0.9 (0.9 * 4799 / 4800), so its first and last
        // frames are far apart and cannot be confused.
        for (int i = 0; i < ramp.getNumSamples(); ++i)
            ramp.setSample (0, i, 0.9f * (float) i / (float) ramp.getNumSamples());
        const auto file = folder.file ("ramp.wav");
        EXPECT_TRUE (qv::test::writeWav (file, ramp, 48000.0));
        EXPECT_TRUE (p.loadSampleFile (file).wasOk());
    }

    /** True when the playback sample is the loaded one back to front. */
    bool playsReversed() const
    {
        const auto& loaded = p.getSampleData()->buffer;
        const auto& playing = p.getPlaybackSample()->buffer;
        const int last = loaded.getNumSamples() - 1;
        // Length is compared first, so a shorter playback buffer ends the check before index
        // `last` is read from it. Comparing against the loaded buffer, not the original ramp,
        // keeps any rounding by the WAV format out of the result.
        return playing.getNumSamples() == loaded.getNumSamples() && playing.getSample (0, 0) == loaded.getSample (0, last)
               && playing.getSample (0, last) == loaded.getSample (0, 0);
    }

    // Declared before the processor, so it is destroyed after it: the folder outlives the object
    // that loaded a file from it.
    qv::test::TempFolder folder;
    qv::QuorvelProcessor p;
};
} // namespace

TEST (ReverseSwitch, automationOffTheMessageThreadIsDeferredToTheTimer)
{
    RampFixture f;
    // The join guarantees that the change has been made before the checks. The message loop has
    // not run yet, so no timer tick can have cleared the flag.
    std::thread automation ([&f] { setReverse (f.p, true); });
    automation.join();

    EXPECT_TRUE (qv::test::internals (f.p).reversePending.load()) << "another thread only raises the flag";
    EXPECT_FALSE (f.playsReversed());
    // The wait has to span at least one timer tick. A slower timer would need a longer wait here.
    runMessageLoopFor (120);
    EXPECT_FALSE (qv::test::internals (f.p).reversePending.load()) << "the next timer tick takes the flag";
    EXPECT_TRUE (f.playsReversed()) << "and rebuilds the playback sample";
}

TEST (ReverseSwitch, changeOnTheMessageThreadUsesTheAsyncUpdate)
{
    RampFixture f;
    // The test's own thread acts as the message thread, so the flag stays down and the update is
    // queued instead. The sample is still forward until the loop runs.
    setReverse (f.p, true);
    EXPECT_FALSE (qv::test::internals (f.p).reversePending.load());
    EXPECT_FALSE (f.playsReversed());
    runMessageLoopFor (50);
    EXPECT_FALSE (qv::test::internals (f.p).reversePending.load());
    EXPECT_TRUE (f.playsReversed()) << "the async update rebuilds the playback sample";
    // Switching back must restore the loaded order, which shows that the change works in both
    // directions.
    setReverse (f.p, false);
    runMessageLoopFor (50);
    EXPECT_FALSE (f.playsReversed());
}

TEST (ProcessorLifecycle, destructionFromAnotherThreadWaitsForRunningCallbacks)
{
    // The host may destroy the processor on its own thread while our message thread ticks.
    for (int i = 0; i < 10; ++i)
    {
        // Whether destruction meets a running callback depends on thread timing, so the attempt is
        // repeated with a new processor each time.
        auto p = std::make_unique<qv::QuorvelProcessor>();
        // Changing the switch off the message thread leaves a rebuild pending, so the timer has
        // real work to do around the time of destruction.
        std::thread automation ([&p] { setReverse (*p, true); });
        automation.join();
        std::thread host ([&p] { p.reset(); });
        while (p != nullptr)
            runMessageLoopFor (5);
        // The thread captured `p` by reference, so it must finish before the pointer goes out of
        // scope at the end of the pass.
        host.join();
    }
    // Getting here is the result: a deadlock or a crash in the loop would keep the test from
    // reaching this line.
    SUCCEED();
}
