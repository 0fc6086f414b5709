// The host tool's "--play" with samples that do not load: it says why and writes nothing.
#include "HostFixture.h"
#include "HostileFiles.h"
#include "TestFiles.h"

using namespace qv::host;

namespace
{
// Runs the host tool as a child process on three files that can't be loaded and one that can, and
// checks its exit code, its printed text and whether an output file appears. The play lambda
// deletes the output file before each run, so one found afterwards comes from that run.
constexpr double rate = 48000.0;
} // namespace

/** "--play" with a file that does not load prints the load's error, writes no output file and
    fails; a file that loads still plays. */
TEST (HostToolPlay, aSampleThatDoesNotLoadIsExplainedAndNothingIsWritten)
{
    qv::test::TempFolder folder;
    const auto notAudio = folder.file ("not audio.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("just text"));
    const auto fifo = folder.file ("fifo.wav");
    // Opening a pipe that has no writer can block for ever, which is why the failing cases run
    // under a time limit.
    ASSERT_TRUE (qv::test::makeFifo (fifo));
    const auto promise = folder.file ("promises a second.wav");
    // 192000 bytes is one second of 16-bit stereo: 48000 * 2 * 2.
    const auto header = qv::test::wavFile (2, 48000, 16, false, 192000);
    ASSERT_TRUE (promise.replaceWithData (header.getData(), header.getSize()));
    const auto good = folder.file ("good.wav");
    ASSERT_TRUE (qv::test::writeWav (good, qv::test::makeSine (220.0, rate, 24000, 0.5f), rate));
    const auto out = folder.file ("out.wav");

    const auto play = [&] (const juce::File& sample, juce::String& output) {
        out.deleteFile();
        juce::ChildProcess tool;
        EXPECT_TRUE (tool.start (juce::StringArray { QV_HOST_TOOL, pluginBundle().getFullPathName(), "--play",
                                                     sample.getFullPathName(), "--out", out.getFullPathName() }));
        // Read before waiting: a child whose output pipe is full would never exit.
        output = tool.readAllProcessOutput();
        EXPECT_TRUE (tool.waitForProcessToFinish (60000));
        return tool.getExitCode();
    };

    const struct
    {
        juce::File file;
        juce::String error;
    } cases[] = {
        { notAudio, "Unsupported or unreadable audio file: not audio.wav" },
        { fifo, "Not a regular file: " + fifo.getFullPathName() },
        { promise, "Empty audio file: promises a second.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        juce::String output;
        bool finished = false;
        // Only exit code 1 counts, so a crash with another code fails too. The 90 seconds leave
        // room for play's own 60-second wait.
        ASSERT_TRUE (qv::test::returnsInTime ([&] { finished = play (c.file, output) == 1; }, { fifo },
                                              std::chrono::seconds (90)));
        EXPECT_TRUE (finished) << output;
        EXPECT_TRUE (output.contains ("Could not load " + c.file.getFullPathName() + ": " + c.error)) << output;
        // The good file's run prints "peak", so its absence here shows that nothing was played.
        EXPECT_FALSE (output.contains ("peak")) << output;
        EXPECT_FALSE (out.exists());
    }

    juce::String output;
    EXPECT_EQ (play (good, output), 0u) << output;
    EXPECT_TRUE (output.contains ("peak ")) << output;
    EXPECT_TRUE (out.existsAsFile());
}
