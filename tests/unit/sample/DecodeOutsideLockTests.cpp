// A sample is decoded before the processor's state lock is taken: while one thread decodes a file
// (a host restoring its project, a load), the editor's look at the processor goes on.
#include "ProcessorInternals.h"
#include "SampleTestSupport.h"

#include "model/StateIds.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace qv
{
namespace
{
constexpr int decodeHeldMs = 5000;

/** A file whose decode stops at its first read and waits there until let go. */
struct HeldDecode
{
    explicit HeldDecode (QuorvelProcessor& processor)
    {
        auto* format = new test::SyntheticFormat ({ 1, 4410, 44100.0, 32, test::SyntheticSignal::Failure::none, {}, {} },
                                                  ".qvheld");
        format->beforeRead = [this] {
            decoding.signal();
            mayFinish.wait (-1);
        };
        test::internals (processor).formatManager.registerFormat (format, false);
        file.replaceWithText ("held");
    }

    test::TempFolder folder;
    juce::File file = folder.file ("held.qvheld");
    juce::WaitableEvent decoding { true };
    juce::WaitableEvent mayFinish { true };
};

/** The processor's host state, naming the file as its sample. */
juce::MemoryBlock stateNaming (QuorvelProcessor& processor, const juce::File& file)
{
    auto tree = processor.createStateTree (true);
    juce::ValueTree current { StateIds::currentSample };
    current.setProperty (StateIds::path, file.getFullPathName(), nullptr);
    current.setProperty (StateIds::name, file.getFileNameWithoutExtension(), nullptr);
    current.setProperty (StateIds::rootNote, 64, nullptr);
    tree.appendChild (current, nullptr);

    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    stream.flush();
    return block;
}

struct DecodingCall
{
    const char* name;
    std::function<void (QuorvelProcessor&, const juce::File&, const juce::MemoryBlock& state)> run;
};

void PrintTo (const DecodingCall& call, std::ostream* out)
{
    *out << call.name;
}

class DecodeOutsideLock : public ::testing::TestWithParam<DecodingCall>
{};

TEST_P (DecodeOutsideLock, theEditorsLookReturnsWhileAnotherThreadDecodes)
{
    QuorvelProcessor processor;
    HeldDecode held (processor);
    const auto state = stateNaming (processor, held.file);

    std::thread decoder ([&] { GetParam().run (processor, held.file, state); });
    ASSERT_TRUE (held.decoding.wait (decodeHeldMs)) << "the decode never started";

    // Should the look wait for the decode, the watch lets the decode go after a while, so that
    // the test ends and shows the look came back only then.
    std::atomic<bool> letGoByTheWatch { false };
    juce::WaitableEvent lookDone;
    std::thread watch ([&] {
        if (! lookDone.wait (decodeHeldMs))
            letGoByTheWatch = true;
        held.mayFinish.signal();
    });

    const auto look = processor.takeSnapshot();
    const bool lookWaitedForTheDecode = letGoByTheWatch.load();
    lookDone.signal();
    watch.join();
    decoder.join();

    EXPECT_FALSE (lookWaitedForTheDecode);
    EXPECT_EQ (look.sampleState, SampleState::none);
    EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::loaded);
    EXPECT_EQ (processor.takeSnapshot().samplePath, held.file.getFullPathName());
}

INSTANTIATE_TEST_SUITE_P (
    SampleLoading, DecodeOutsideLock,
    ::testing::Values (DecodingCall { "hostRestore",
                                      [] (QuorvelProcessor& p, const juce::File&, const juce::MemoryBlock& state) {
                                          p.setStateInformation (state.getData(), (int) state.getSize());
                                      } },
                       DecodingCall { "load",
                                      [] (QuorvelProcessor& p, const juce::File& file, const juce::MemoryBlock&) {
                                          EXPECT_TRUE (p.loadSampleFile (file).wasOk());
                                      } }),
    [] (const ::testing::TestParamInfo<DecodingCall>& call) { return std::string (call.param.name); });
} // namespace
} // namespace qv
