// Editing the sample on the plug-in's screen with real pointer events, made by the X server under
// the display the test command provides, through the built bundle in our host: a drag of each
// handle changes what the host hears, and the wheel zooms the screen.
#include "AudioMeasure.h"
#include "HostFixture.h"
#include "HostWindow.h"
#include "ScopedEnvironment.h"
#include "Screenshot.h"
#include "SyntheticMouse.h"
#include "TestFiles.h"

using namespace qv::host;
using qv::test::rms;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int frames = 96000; // two seconds
constexpr int note = 69;      // the root its name gives ("A3"): the sample plays at its own speed

// The screen inside the plug-in's window at full size: its component's corner, and the glass's
// width from x 7 of it.
const juce::Point<int> screenCorner { 449, 176 };
constexpr double glassWidth = 696.0;

/** Two seconds of A3 in three steps: quiet up to 0.5 s, loud up to 1 s, medium up to the end. */
juce::AudioBuffer<float> steppedTone()
{
    auto audio = qv::test::makeSine (440.0, rate, frames, 1.0f);
    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, audio.getSample (0, i) * (i < 24000 ? 0.1f : (i < 48000 ? 0.6f : 0.3f)));
    return audio;
}

/** The x on the whole sample's screen of a frame. */
int xOf (double frame)
{
    return (int) std::lround (7.0 + frame / frames * glassWidth);
}

/** The plug-in with the stepped tone loaded, prepared to play, its window open in the host. */
struct PluginWithScreen
{
    explicit PluginWithScreen (bool sustainLoop)
    {
        const auto wav = folder.file ("steps A3.wav");
        EXPECT_TRUE (qv::test::writeWav (wav, steppedTone(), rate));
        {
            const qv::test::ScopedEnvironment load ("QUORVEL_AUTOLOAD", wav.getFullPathName());
            const qv::test::ScopedEnvironment loop ("QUORVEL_AUTOLOOP", sustainLoop ? juce::String ("1") : juce::String());
            plugin = createPlugin (rate, blockSize);
        }
        if (plugin == nullptr)
            return;
        plugin->prepareToPlay (rate, blockSize);
        window = std::make_unique<EditorWindow> (*plugin);
        pump (500);
    }

    ~PluginWithScreen()
    {
        window.reset();
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    bool isReady() const { return plugin != nullptr && window != nullptr && window->editor != nullptr; }

    /** A point on the screen component, where the X server puts the pointer. */
    juce::Point<int> onScreen (int x, int y) const
    {
        return mouse.screenOrigin (*window->editor) + screenCorner + juce::Point<int> (x, y);
    }

    /** Presses at one x of the screen, drags in steps to another and lets go. */
    void drag (int fromX, int toX, int y = 150)
    {
        mouse.moveTo (onScreen (fromX, y));
        pump (80);
        mouse.press();
        pump (80);
        for (int step = 1; step <= 8; ++step)
        {
            mouse.moveTo (onScreen (fromX + (toX - fromX) * step / 8, y));
            pump (40);
        }
        mouse.release();
        pump (200);
    }

    void wheel (int x, bool up, int y = 150)
    {
        mouse.moveTo (onScreen (x, y));
        pump (80);
        mouse.wheel (up);
        pump (100);
    }

    /** What the host hears when the note is held for a while. */
    juce::AudioBuffer<float> play (double seconds)
    {
        return playNote (*plugin, note, (int) std::ceil (seconds * rate / blockSize), blockSize);
    }

    juce::ValueTree currentSample() { return pluginStateTree (*plugin).getChildWithName ("CurrentSample"); }

    /** A property of the current sample once a drag's release has reached the processor (or the
        time is up): the window handles the X server's events in its own time. */
    juce::var committed (const juce::Identifier& property, const juce::var& before)
    {
        const auto end = juce::Time::getMillisecondCounter() + 3000;
        while (currentSample()[property] == before && juce::Time::getMillisecondCounter() < end)
            pump (50);
        return currentSample()[property];
    }

    /** The window as the X server shows it. */
    juce::Image capture()
    {
        const auto png = folder.file ("screen.png");
        const auto error = captureWindow (windowIdOf (*window->editor), png);
        EXPECT_TRUE (error.isEmpty()) << error;
        return juce::ImageFileFormat::loadFrom (png);
    }

    /** The window once it shows what is expected (or the time is up): a repaint reaches the
        screen some frames after the event that asked for it. */
    template <typename Shows>
    juce::Image captureWhen (Shows&& shows)
    {
        const auto end = juce::Time::getMillisecondCounter() + 4000;
        auto image = capture();
        while (! shows (image) && juce::Time::getMillisecondCounter() < end)
        {
            pump (100);
            image = capture();
        }
        return image;
    }

    qv::test::TempFolder folder;
    SyntheticMouse mouse;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<EditorWindow> window;
};

/** RMS of what was heard between two times in seconds. */
double level (const juce::AudioBuffer<float>& heard, double from, double to)
{
    return rms (heard, (int) (from * rate), (int) ((to - from) * rate));
}

/** Whether a pixel of a capture is the zoom bar's bright cyan. */
bool isBarCyan (juce::Colour c)
{
    return c.getRed() < 120 && c.getGreen() > 150 && c.getBlue() > 170;
}
} // namespace

TEST (HostWaveform, draggingTheTrimsAndFadesChangesWhatTheHostHears)
{
    QV_REQUIRE_DISPLAY();
    PluginWithScreen screen (false);
    ASSERT_TRUE (screen.isReady());
    ASSERT_TRUE (screen.mouse.isAvailable()) << "the X server's XTEST extension (libXtst) is needed";
    ASSERT_EQ (screen.window->editor->getWidth(), 1421);

    const auto untouched = screen.play (2.2);
    const double quiet = level (untouched, 0.05, 0.45);
    const double loud = level (untouched, 0.55, 0.95);
    const double medium = level (untouched, 1.05, 1.95);
    ASSERT_GT (quiet, 0.01);
    ASSERT_NEAR (loud / quiet, 6.0, 0.6);
    ASSERT_NEAR (medium / quiet, 3.0, 0.3);

    // The trim start from the sample's first frame to 0.75 s: the note starts in the loud step
    // and ends 0.75 s sooner.
    screen.drag (7, xOf (36000));
    EXPECT_NEAR ((double) screen.committed ("trimStart", -1.0), 36000.0, 100.0);
    const auto trimmedStart = screen.play (1.6);
    EXPECT_NEAR (level (trimmedStart, 0.05, 0.2) / loud, 1.0, 0.1);
    EXPECT_NEAR (level (trimmedStart, 0.3, 1.2) / medium, 1.0, 0.1);
    EXPECT_LT (level (trimmedStart, 1.3, 1.55), 0.01 * loud);

    // The trim end from the sample's end to 1.5 s: the note ends at 0.75 s.
    screen.drag (703, xOf (72000));
    EXPECT_NEAR ((double) screen.committed ("trimEnd", -1.0), 72000.0, 100.0);
    const auto trimmed = screen.play (1.2);
    EXPECT_NEAR (level (trimmed, 0.3, 0.7) / medium, 1.0, 0.1);
    EXPECT_LT (level (trimmed, 0.8, 1.0), 0.01 * loud);

    // The fade-in's handle, 16 units inside the trim start, to 250 ms into the region: the note
    // swells in instead of starting at full level.
    screen.drag (xOf (36000) + 16, xOf (48000));
    EXPECT_NEAR ((double) screen.committed ("fadeInMs", 0.0), 250.0, 3.0);
    const auto fadedIn = screen.play (1.2);
    EXPECT_LT (level (fadedIn, 0.0, 0.05), 0.25 * level (trimmed, 0.0, 0.05));
    EXPECT_NEAR (level (fadedIn, 0.3, 0.5) / medium, 1.0, 0.1);

    // The fade-out's handle to 250 ms before the trim end: the note dies away.
    screen.drag (xOf (72000) - 16, xOf (60000));
    EXPECT_NEAR ((double) screen.committed ("fadeOutMs", 0.0), 250.0, 3.0);
    const auto fadedOut = screen.play (1.2);
    EXPECT_LT (level (fadedOut, 0.7, 0.75), 0.25 * level (fadedIn, 0.7, 0.75));
    EXPECT_NEAR (level (fadedOut, 0.3, 0.4) / medium, 1.0, 0.1);
}

TEST (HostWaveform, draggingTheLoopPointsChangesWhatANoteSustains)
{
    QV_REQUIRE_DISPLAY();
    PluginWithScreen screen (true);
    ASSERT_TRUE (screen.isReady());
    ASSERT_TRUE (screen.mouse.isAvailable()) << "the X server's XTEST extension (libXtst) is needed";
    ASSERT_EQ (screen.window->editor->getWidth(), 1421);

    // The loop found in the medium step sustains a held note past the sample's two seconds.
    const auto sample = screen.currentSample();
    ASSERT_TRUE ((bool) sample["loopOn"]);
    const int loopStart = sample["loopStart"];
    const int loopEnd = sample["loopEnd"];
    ASSERT_GT (loopStart, 48000);

    const auto found = screen.play (3.0);
    const double medium = level (found, 1.1, 1.4);
    EXPECT_NEAR (level (found, 2.3, 2.9) / medium, 1.0, 0.15) << "the loop sustains the medium step";

    // Both loop points into the loud step: the note sustains it instead.
    screen.drag (xOf (loopStart), xOf (26400), 300);
    EXPECT_NEAR ((int) screen.committed ("loopStart", loopStart), 26400, 150);
    screen.drag (xOf (loopEnd), xOf (45600), 300);
    EXPECT_NEAR ((int) screen.committed ("loopEnd", loopEnd), 45600, 150);

    const auto loud = screen.play (3.0);
    EXPECT_NEAR (level (loud, 2.3, 2.9) / medium, 2.0, 0.3) << "the loop sustains the loud step";
}

TEST (HostWaveform, theWheelZoomsTheScreen)
{
    QV_REQUIRE_DISPLAY();
    PluginWithScreen screen (false);
    ASSERT_TRUE (screen.isReady());
    ASSERT_TRUE (screen.mouse.isAvailable()) << "the X server's XTEST extension (libXtst) is needed";

    // The zoom bar runs along the screen's bottom (y 356 to 360 of it) only while zoomed; the
    // trim lines of the whole sample stand at the glass's edges, x 7 and 703.
    const int barRow = screenCorner.y + 358;
    const auto barWidth = [&] (const juce::Image& image) {
        int lit = 0;
        for (int x = screenCorner.x + 8; x < screenCorner.x + 703; ++x)
            lit += isBarCyan (image.getPixelAt (x, barRow)) ? 1 : 0;
        return lit;
    };

    EXPECT_EQ (barWidth (screen.capture()), 0);

    // One notch up zooms in around the mouse: JUCE reports a notch as 50 / 256, and the view
    // shrinks by 0.72 per quarter of that.
    const double oneNotch = glassWidth * std::pow (0.72, 4.0 * 50.0 / 256.0);
    const auto barOf = [&] (double width) {
        return [&barWidth, width] (const juce::Image& image) { return std::abs (barWidth (image) - width) <= 4.0; };
    };

    screen.wheel (355, true);
    const auto zoomed = screen.captureWhen (barOf (oneNotch));
    EXPECT_NEAR (barWidth (zoomed), oneNotch, 4.0);
    EXPECT_TRUE (isBarCyan (zoomed.getPixelAt (screenCorner.x + 355, barRow))) << "centred on the mouse";

    screen.wheel (355, true);
    const double twoNotches = oneNotch * oneNotch / glassWidth;
    EXPECT_NEAR (barWidth (screen.captureWhen (barOf (twoNotches))), twoNotches, 4.0);

    screen.wheel (355, false);
    screen.wheel (355, false);
    EXPECT_EQ (barWidth (screen.captureWhen (barOf (0.0))), 0);
}
