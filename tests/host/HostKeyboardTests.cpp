// The keyboard in the plug-in's window, through the built bundle in our host, with real pointer
// and key events made by the X server under the display the test command provides: typing into
// the fields below the screen after other controls were used, and the keys the window does not
// use reaching the host.
#include "HostFixture.h"
#include "HostWindow.h"
#include "ScopedEnvironment.h"
#include "SyntheticKeyboard.h"
#include "SyntheticMouse.h"
#include "TestFiles.h"

#include <functional>

using namespace qv::host;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Places on the cabinet at full size (the window's own coordinates).
const juce::Point<int> reverseButton { 1101, 566 };
const juce::Point<int> rootNoteField { 486, 566 };
const juce::Point<int> fadeInField { 666, 566 };
const juce::Point<int> attackKnob { 129, 735 };

/** The plug-in with a tone named A3 loaded, its window open in the host at full size. */
struct PluginWindow
{
    PluginWindow()
    {
        const auto wav = folder.file ("tone A3.wav");
        EXPECT_TRUE (qv::test::writeWav (wav, qv::test::makeSine (440.0, rate, (int) rate), rate));
        {
            const qv::test::ScopedEnvironment load ("QUORVEL_AUTOLOAD", wav.getFullPathName());
            plugin = createPlugin (rate, blockSize);
        }
        if (plugin == nullptr)
            return;
        plugin->prepareToPlay (rate, blockSize);
        window = std::make_unique<EditorWindow> (*plugin);
        pump (600);
    }

    ~PluginWindow()
    {
        window.reset();
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    bool isReady() const
    {
        return plugin != nullptr && window != nullptr && window->editor != nullptr && mouse.isAvailable()
               && keys.isAvailable();
    }

    juce::Point<int> onScreen (juce::Point<int> inWindow) const
    {
        return mouse.screenOrigin (*window->editor) + inWindow;
    }

    void click (juce::Point<int> at)
    {
        mouse.moveTo (onScreen (at));
        pump (80);
        mouse.press();
        pump (80);
        mouse.release();
        pump (300);
    }

    /** A click whose press and release wait for the window together, as they do for a host that is
        busy while the user clicks. */
    void quickClick (juce::Point<int> at)
    {
        mouse.moveTo (onScreen (at));
        pump (80);
        mouse.press();
        mouse.release();
        pump (300);
    }

    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        mouse.moveTo (onScreen (from));
        pump (80);
        mouse.press();
        pump (80);
        for (int step = 1; step <= 6; ++step)
        {
            mouse.moveTo (onScreen (from + (to - from) * step / 6));
            pump (40);
        }
        mouse.release();
        pump (300);
    }

    /** The host takes the keyboard back into its own window, as Ardour does between two clicks
        into a plug-in's window. */
    void hostTakesTheKeyboard()
    {
        keys.focus (*window->editor);
        pump (300);
    }

    void typeAndReturn (const juce::String& text)
    {
        keys.type (text);
        pump (100);
        keys.tap ("Return");
        pump (300);
    }

    juce::ValueTree currentSample() { return pluginStateTree (*plugin).getChildWithName ("CurrentSample"); }

    float parameter (const juce::String& name) { return findParameter (*plugin, name)->getValue(); }

    qv::test::TempFolder folder;
    SyntheticMouse mouse;
    SyntheticKeyboard keys;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<EditorWindow> window;
};

/** Counts what reaches the host's own window of the keys typed on the desktop; told to, it passes
    each space bar on to the window under the pointer, as some hosts pass keys to their plug-ins. */
struct HostKeySpy : juce::KeyListener
{
    explicit HostKeySpy (juce::Component& hostWindow, SyntheticKeyboard* passOnWith = nullptr)
        : window (hostWindow), passer (passOnWith)
    {
        window.addKeyListener (this);
    }
    ~HostKeySpy() override { window.removeKeyListener (this); }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        received.add (key.getTextDescription());
        if (passer != nullptr && key == juce::KeyPress::spaceKey)
            passer->sendToWindowUnderPointer ("space");
        return true;
    }

    juce::Component& window;
    SyntheticKeyboard* passer;
    juce::StringArray received;
};

struct FirstTouch
{
    const char* what;
    std::function<void (PluginWindow&)> touch;
    std::function<bool (PluginWindow&)> tookEffect;
};

const FirstTouch firstTouches[] = {
    { "a click on REV", [] (PluginWindow& w) { w.click (reverseButton); },
      [] (PluginWindow& w) { return w.parameter ("Reverse") > 0.5f; } },
    { "a drag of the ATTACK knob", [] (PluginWindow& w) { w.drag (attackKnob, attackKnob - juce::Point<int> (0, 60)); },
      [] (PluginWindow& w) { return w.parameter ("Attack") > 0.01f; } },
};
} // namespace

TEST (HostKeyboard, aFieldClickedAfterAnotherControlTakesWhatIsTyped)
{
    QV_REQUIRE_DISPLAY();

    const struct
    {
        const char* name;
        juce::Point<int> at;
        const char* typed;
        const char* property;
        double expected;
    } fields[] = {
        { "the root-note field", rootNoteField, "72", "rootNote", 72.0 },
        { "the fade-in field", fadeInField, "250", "fadeInMs", 250.0 },
    };

    for (const auto& first : firstTouches)
    {
        for (const auto& field : fields)
        {
            SCOPED_TRACE (juce::String (field.name) + " after " + first.what);
            PluginWindow w;
            ASSERT_TRUE (w.isReady()) << "needs the X server's XTEST extension (libXtst)";
            ASSERT_EQ (w.window->editor->getWidth(), 1421);
            const auto before = w.currentSample()[field.property];

            first.touch (w);
            ASSERT_TRUE (first.tookEffect (w));
            w.hostTakesTheKeyboard();

            w.quickClick (field.at);
            w.typeAndReturn (field.typed);
            EXPECT_NE (w.currentSample()[field.property], before);
            EXPECT_DOUBLE_EQ ((double) w.currentSample()[field.property], field.expected);
        }
    }
}

TEST (HostKeyboard, keysTheWindowDoesNotUseReachTheHost)
{
    QV_REQUIRE_DISPLAY();
    PluginWindow w;
    ASSERT_TRUE (w.isReady()) << "needs the X server's XTEST extension (libXtst)";
    HostKeySpy host (*w.window->editor);

    // After each control the window holds the X keyboard; the space bar is the host's all the same.
    for (const auto& first : firstTouches)
    {
        SCOPED_TRACE (first.what);
        const int before = host.received.size();
        first.touch (w);
        ASSERT_TRUE (first.tookEffect (w));
        const float reverse = w.parameter ("Reverse");

        w.keys.tap ("space");
        pump (300);
        EXPECT_EQ (host.received.size(), before + 1);
        EXPECT_EQ (host.received[before], juce::KeyPress (juce::KeyPress::spaceKey).getTextDescription());
        EXPECT_EQ (w.parameter ("Reverse"), reverse) << "the window acted on the key";
    }

    // What is typed into a field stays in the window; once the field has closed the keys are the
    // host's again.
    const int before = host.received.size();
    w.click (rootNoteField);
    w.typeAndReturn ("72");
    EXPECT_DOUBLE_EQ ((double) w.currentSample()["rootNote"], 72.0);
    EXPECT_EQ (host.received.size(), before) << host.received.joinIntoString (" ");

    w.keys.tap ("space");
    pump (300);
    EXPECT_EQ (host.received.size(), before + 1);
}

TEST (HostKeyboard, aKeyTheHostPassesBackToTheWindowDoesNotCircle)
{
    QV_REQUIRE_DISPLAY();
    PluginWindow w;
    ASSERT_TRUE (w.isReady()) << "needs the X server's XTEST extension (libXtst)";
    HostKeySpy host (*w.window->editor, &w.keys);

    w.click (reverseButton);
    w.keys.tap ("space");
    pump (1000);
    EXPECT_EQ (host.received.size(), 1) << host.received.joinIntoString (" ");
}
