// The editor in a real window under an X display (the test command provides one through
// scripts/with-display.sh): resized the way a user drags its corner, and the drawer fading in.
#include "EditorTestSupport.h"
#include "TolerantXErrors.h"

#include <cstdlib>

using namespace qv;
using namespace qv::test;

namespace
{
struct EditorWindow : ::testing::Test
{
    void SetUp() override
    {
        const char* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == 0)
            GTEST_SKIP() << "needs an X display: run through scripts/with-display.sh";

        editor = openEditor (processor);
        // Without a title bar, as the editor sits inside a host's window: a native frame would
        // take its share of the fixed aspect.
        editor->addToDesktop (juce::ComponentPeer::windowIsResizable);
        editor->setVisible (true);
        qv::host::installTolerantXErrorHandler();
        runMessageLoop (200);
    }

    QuorvelProcessor processor;
    std::unique_ptr<QuorvelEditor> editor;
};
} // namespace

TEST_F (EditorWindow, keepsTheCabinetsAspectWhenDraggedToAnySize)
{
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    const juce::Point<int> drags[] = { { 1000, 1000 }, { 1900, 600 }, { 300, 200 }, { 2600, 2600 }, { 1100, 693 } };
    for (const auto& drag : drags)
    {
        // What the corner resizer does with the size the user drags to.
        constrainer->setBoundsForComponent (editor.get(), editor->getBounds().withSize (drag.x, drag.y), false, false,
                                            true, true);
        runMessageLoop (100);

        const auto window = peer->getBounds();
        EXPECT_EQ (window.getWidth(), editor->getWidth()) << drag.toString();
        EXPECT_NEAR ((double) window.getWidth() / window.getHeight(), 1421.0 / 895.0, 0.005) << drag.toString();
        EXPECT_GE (window.getWidth(), 700) << drag.toString();
        EXPECT_LE (window.getWidth(), 2100) << drag.toString();

        // The canvas fills the window at one scale on both axes.
        const auto scale = editor->getContent().getTransform().mat00;
        EXPECT_NEAR (1421.0f * scale, (float) window.getWidth(), 1.0f) << drag.toString();
        EXPECT_NEAR (processor.getGuiScale(), scale, 0.002f) << drag.toString();
    }
}

TEST_F (EditorWindow, theDrawerFadesInOverTwoTicks)
{
    auto& drawer = *findAll<GruskDrawer> (*editor).at (0);

    editor->setGruskDrawerOpen (true);
    EXPECT_TRUE (drawer.isShowing());
    EXPECT_EQ (drawer.getAlpha(), 0.0f);
    EXPECT_EQ (editor->getPeer()->getBounds().getHeight(), 1107);

    // The editor's own ticks, one at a time: its timer cannot run in between while the message
    // loop does not, and a poll of the loop could see two ticks as one on a busy machine. The
    // opacity is a half (as the component keeps it, in 255ths) after the first and 1 after the
    // second, and stays there.
    const struct
    {
        float alpha, tolerance;
    } afterEachTick[] = { { 0.5f, 1.0f / 255.0f }, { 1.0f, 0.0f }, { 1.0f, 0.0f } };
    for (const auto& expected : afterEachTick)
    {
        editor->tick();
        EXPECT_NEAR (drawer.getAlpha(), expected.alpha, expected.tolerance);
    }

    // Closed and opened again, the editor's timer fades the drawer in on its own.
    editor->setGruskDrawerOpen (false);
    runMessageLoop (100);
    EXPECT_FALSE (drawer.isShowing());
    EXPECT_EQ (editor->getPeer()->getBounds().getHeight(), 895);

    editor->setGruskDrawerOpen (true);
    EXPECT_EQ (drawer.getAlpha(), 0.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return drawer.getAlpha() >= 1.0f; }));
}
