// The editor's tick takes one look at the processor and hands it to every part that follows the
// processor: the Vault's clock, the sample watch and its refresh, the lines and the screen. Paints
// and mouse moves over the screen take none.
#include "ProcessorInternals.h"
#include "ScopedEnvironment.h"
#include "WaveformTestSupport.h"

using namespace qv;
using namespace qv::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct EditorTick : ::testing::Test
{
    EditorTick()
    {
        EXPECT_TRUE (loadAudio (processor, folder, "first.wav", makeSine (440.0, rate, (int) rate, 0.5f), rate));
        processor.prepareToPlay (rate, blockSize);
        editor = openEditor (processor);
    }

    ~EditorTick() override
    {
        editor.reset();
        processor.releaseResources();
    }

    uint64_t looks() { return internals (processor).snapshotsTaken.load(); }

    void processBlocks (int count, bool withNote)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < count; ++b)
        {
            juce::MidiBuffer midi;
            if (withNote && b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    /** What the window does between ticks when nobody clicks: it paints, and the mouse crosses the screen. */
    void paintAndHover()
    {
        snapshot (*editor);
        auto& screen = editor->getWaveform();
        for (const float x : { 9.0f, 300.0f, 690.0f })
            screen.mouseMove (mouseEventOn (screen, { x, 100.0f }, 0));
    }

    juce::ValueTree otherSampleState()
    {
        QuorvelProcessor other;
        EXPECT_TRUE (loadAudio (other, folder, "second.wav", makeSine (330.0, rate, (int) rate, 0.5f), rate));
        return other.createStateTree (true);
    }

    TempFolder folder;
    ScopedEnvironment vaultHere { "QUORVEL_VAULT_DIR", folder.file ("vault").getFullPathName() };
    QuorvelProcessor processor;
    std::unique_ptr<QuorvelEditor> editor;
};
} // namespace

TEST_F (EditorTick, takesOneLookAtTheProcessorWhateverTheTickFollows)
{
    const auto restored = otherSampleState();
    const auto& vault = findAll<LibraryPanel> (*editor).at (0)->getVaultButtons();

    // What happens before each of ten ticks: idle, a note, another sample arriving (a refresh and
    // the power-on follow), a take rolling and ending, and the power-on running out.
    const std::function<void()> beforeTick[] = {
        [] {},
        [&] { processBlocks (4, true); },
        [&] { ASSERT_TRUE (processor.restoreFromStateTree (restored, true)); },
        [&] { ASSERT_TRUE (processor.startVaultTake().isEmpty()); },
        [&] { processBlocks (40, true); },
        [&] {
            processor.requestVaultStop();
            processBlocks (40, false);
        },
        [] {},
        [] {},
        [] {},
        [] {},
    };

    const auto before = looks();
    uint64_t ticks = 0;
    for (const auto& step : beforeTick)
    {
        step();
        paintAndHover();
        editor->tick();
        ++ticks;
        EXPECT_EQ (looks() - before, ticks) << "tick " << ticks;
        paintAndHover();
        EXPECT_EQ (looks() - before, ticks) << "after tick " << ticks;
    }

    // The ticks did follow: the new sample, its power-on to the end, the take's clock and its end.
    EXPECT_TRUE (editor->getMirrorControls().info.getText().startsWith ("second"));
    EXPECT_EQ (editor->getMirrorControls().status.getText(), "READY PLAYER ONE");
    EXPECT_FALSE (vault.record.getToggleState());
    EXPECT_EQ (vault.record.getButtonText(), "VAULT REC");
}
