// The plug-in's window as a DAW shows it, under an X display (the test command provides one
// through scripts/with-display.sh): its size and aspect as the host resizes it, the scale kept in
// the host state, many opens and closes, the processor's timers afterwards, and the host tool's
// screenshot.
#include "AudioMeasure.h"
#include "HostFixture.h"
#include "HostWindow.h"
#include "ScopedEnvironment.h"
#include "Screenshot.h"
#include "TestFiles.h"

#include <thread>

using namespace qv::host;
using qv::test::rms;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
} // namespace

TEST (HostEditor, theWindowKeepsTheCabinetsAspectAtEverySize)
{
    QV_REQUIRE_DISPLAY();
    auto plugin = createPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    EditorWindow window (*plugin);
    ASSERT_NE (window.editor, nullptr);
    pump (300);
    EXPECT_EQ (window.editor->getWidth(), 1421);
    EXPECT_EQ (window.editor->getHeight(), 895);

    const juce::Point<int> requests[] = { { 1000, 1000 }, { 1800, 700 }, { 400, 300 }, { 3000, 3000 }, { 1200, 756 } };
    for (const auto& request : requests)
    {
        window.editor->setSize (request.x, request.y);
        pump (150);
        const int w = window.editor->getWidth();
        const int h = window.editor->getHeight();
        EXPECT_NEAR ((double) w / (double) h, 1421.0 / 895.0, 0.005) << request.toString() << " gave " << w << " x " << h;
        EXPECT_GE (w, 700) << request.toString();
        EXPECT_LE (w, 2100) << request.toString();
        EXPECT_GE (h, 447) << request.toString();
        EXPECT_NEAR ((double) pluginStateTree (*plugin)["guiScaleUI"], juce::jmin (h / 895.0, w / 1421.0), 0.002)
            << request.toString();
    }
}

TEST (HostEditor, theNextWindowOpensAtTheSizeTheHostStateKept)
{
    QV_REQUIRE_DISPLAY();
    juce::MemoryBlock state;
    {
        auto plugin = createPlugin (rate, blockSize);
        ASSERT_NE (plugin, nullptr);
        EditorWindow window (*plugin);
        pump (200);
        window.editor->setSize (1066, 672);
        pump (200);
        plugin->getStateInformation (state);
        window.close();
    }

    auto plugin = createPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EditorWindow window (*plugin);
    pump (300);
    EXPECT_NEAR (window.editor->getWidth(), 1066, 1);
    EXPECT_NEAR (window.editor->getHeight(), 672, 1);
}

TEST (HostEditor, opensAndClosesFiftyTimesWhileTheHostAutomates)
{
    QV_REQUIRE_DISPLAY();
    auto plugin = createPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, blockSize);
    auto* mix = findParameter (*plugin, "Grusk Mix");
    auto* glide = findParameter (*plugin, "Glide Mode");
    ASSERT_TRUE (mix != nullptr && glide != nullptr);

    for (int i = 0; i < 50; ++i)
    {
        EditorWindow window (*plugin);
        ASSERT_NE (window.editor, nullptr) << i;

        // Automation arriving while the window opens and right before it closes leaves the
        // editor's attachments and timers with work queued.
        mix->setValueNotifyingHost ((float) (i % 10) / 10.0f);
        pump (40);
        glide->setValueNotifyingHost ((float) (i % 3) / 2.0f);
        window.close();
    }
    pump (300);
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    plugin->releaseResources();
}

TEST (HostEditor, theProcessorsTimersStillTickAfterTheWindowClosed)
{
    QV_REQUIRE_DISPLAY();

    // Half a second of tone, then half a second of silence: reversed, a note starts silent.
    qv::test::TempFolder folder;
    auto audio = qv::test::makeSine (440.0, rate, (int) rate, 0.5f);
    audio.clear ((int) (rate / 2), (int) (rate / 2));
    const auto wav = folder.file ("half.wav");
    ASSERT_TRUE (qv::test::writeWav (wav, audio, rate));
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    {
        const qv::test::ScopedEnvironment autoload ("QUORVEL_AUTOLOAD", wav.getFullPathName());
        plugin = createPlugin (rate, blockSize);
    }
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, blockSize);

    const int noteBlocks = (int) (0.3 * rate) / blockSize;
    EXPECT_GT (rms (playNote (*plugin, 69, noteBlocks, blockSize), 2400, 9600), 0.2);

    {
        EditorWindow window (*plugin);
        ASSERT_NE (window.editor, nullptr);
        pump (300);
    }
    pump (100);

    // Reverse from the host, then no more help from the host's message loop: only the
    // processor's own timer can rebuild the sample.
    findParameter (*plugin, "Reverse")->setValueNotifyingHost (1.0f);
    for (int i = 0; i < 30; ++i)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        plugin->processBlock (block, midi);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    EXPECT_LT (rms (playNote (*plugin, 69, noteBlocks, blockSize), 2400, 9600), 0.01)
        << "the reverse switch was not applied: the processor's timer no longer ticks once an editor has closed";
    plugin->releaseResources();
}

TEST (HostEditor, theHostToolWritesAScreenshotOfTheCabinet)
{
    QV_REQUIRE_DISPLAY();
    qv::test::TempFolder folder;
    const auto png = folder.file ("cabinet.png");

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (
        juce::StringArray { QV_HOST_TOOL, pluginBundle().getFullPathName(), "--screenshot", png.getFullPathName() }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_EQ (tool.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("screenshot: " + png.getFullPathName() + " (1421 x 895)")) << output;

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1421);
    EXPECT_EQ (image.getHeight(), 895);

    // The prize counter's panel and the token slot's cyan glow, as the plug-in painted them.
    const auto panel = image.getPixelAt (395, 70);
    EXPECT_NEAR (panel.getRed(), 0x03, 3);
    EXPECT_NEAR (panel.getGreen(), 0x18, 3);
    EXPECT_NEAR (panel.getBlue(), 0x27, 3);
    const auto slot = image.getPixelAt (1207 + 65, 390 + 6);
    EXPECT_GT (slot.getBlue(), slot.getRed() + 25);
}
