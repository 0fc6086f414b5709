// The editor's size: the stored scale it opens at, the drawer growing and shrinking the window at
// its width, the scale kept with the host state, and layouts that must not store a scale.
#include "EditorTestSupport.h"

#include <cmath>
#include <limits>

using namespace qv;
using namespace qv::test;

// These tests drive a real processor and editor and compare whole pixel sizes with the scale the
// processor stores. The cabinet is laid out at 1421 by 895, or 1421 by 1107 with the drawer open,
// and a transform on the content fits it to the window. Opening turns the stored scale into a
// window size, and a usable layout writes the smaller of the width and height ratios back, so the
// two can settle a little apart. The processor also holds the drawer flag, so both values outlast
// an editor. Each processor is declared before its editor and so is destroyed after it.
TEST (EditorScaling, createEditorReturnsTheCabinet)
{
    QuorvelProcessor processor;
    // createEditor hands over a raw pointer that the caller owns, hence the unique_ptr around it.
    auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
    EXPECT_NE (dynamic_cast<QuorvelEditor*> (editor.get()), nullptr);
}

TEST (EditorScaling, opensAtTheStoredScaleClampedToHalfAndOneAndAHalf)
{
    // Both sides are truncated, then the scale is recomputed from the whole pixels. A stored 0.3
    // is raised to 0.5: 710.5 by 447.5 becomes 710 by 447, and the height ratio 447 / 895 =
    // 0.49944 is the smaller. At 0.75 the size is 1065 by 671, and there the width ratio, 0.74947,
    // is the smaller. That is why the expected values take a jmin instead of naming one side.
    const struct
    {
        float stored;
        int width, height;
        float storedAfterOpening;
    } cases[] = {
        { 1.0f, 1421, 895, 1.0f },
        { 0.3f, 710, 447, juce::jmin (447.0f / 895.0f, 710.0f / 1421.0f) },
        { 2.0f, 2131, 1342, juce::jmin (1342.0f / 895.0f, 2131.0f / 1421.0f) },
        { 0.75f, 1065, 671, juce::jmin (671.0f / 895.0f, 1065.0f / 1421.0f) },
    };

    for (const auto& c : cases)
    {
        QuorvelProcessor processor;
        processor.setGuiScale (c.stored);
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
        EXPECT_FLOAT_EQ (processor.getGuiScale(), c.storedAfterOpening) << c.stored;
        // The content keeps its design bounds at every scale in the table, as only its transform
        // changes.
        EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 1421, 895));
    }
}

TEST (EditorScaling, theCanvasIsScaledUniformlyNeverTheEditor)
{
    QuorvelProcessor processor;
    processor.setGuiScale (0.75f);
    auto editor = openEditor (processor);

    // A scale on the editor itself would come on top of its size, so the editor must stay at
    // identity and the content carry the whole scale, equal in x and y and without shear.
    EXPECT_TRUE (editor->getTransform().isIdentity());
    const auto transform = editor->getContent().getTransform();
    EXPECT_FLOAT_EQ (transform.mat00, transform.mat11);
    EXPECT_FLOAT_EQ (transform.mat00, juce::jmin (671.0f / 895.0f, 1065.0f / 1421.0f));
    EXPECT_FLOAT_EQ (transform.mat01, 0.0f);
    EXPECT_FLOAT_EQ (transform.mat10, 0.0f);
}

// The window is taller than the cabinet's shape, so the width sets the scale and the spare height
// is shared above and below. Hit testing from the editor down proves that transform and centring
// agree. The editor is made visible first, because getComponentAt finds nothing in an invisible
// component.
TEST (EditorScaling, aShapeTheHostImposesKeepsEveryControlUnderItsPlaceOnTheCabinet)
{
    QuorvelProcessor processor;
    auto editor = openEditor (processor);
    auto* reverse = findById (*editor, "reverseOn_toggle");
    auto* rootNote = findById (*editor, "rootNote");
    ASSERT_TRUE (reverse != nullptr && rootNote != nullptr);

    // 1700 x 1130 centres a cabinet of 1700 x 1071 (scale 1700 / 1421) 29 pixels down.
    editor->setVisible (true);
    editor->setSize (1700, 1130);
    const float scale = 1700.0f / 1421.0f;
    // Maps a design point to the window: (1101, 566) becomes (1317, 29 + 677) = (1317, 706).
    const auto at = [&] (float x, float y) { return juce::Point<int> ((int) (x * scale), 29 + (int) (y * scale)); };
    EXPECT_EQ (editor->getComponentAt (at (1101.0f, 566.0f)), reverse);
    const auto* field = editor->getComponentAt (at (486.0f, 566.0f));
    // The root note control may have a child of its own under the point, so a hit on a descendant
    // counts too.
    EXPECT_TRUE (field == rootNote || rootNote->isParentOf (field));
}

TEST (EditorScaling, resizeLimitsAndAspect)
{
    QuorvelProcessor processor;
    auto editor = openEditor (processor);
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 700);
    EXPECT_EQ (constrainer->getMinimumHeight(), 447);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2100);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2214);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1421.0 / 895.0);
    EXPECT_TRUE (editor->isResizable());

    // The drawer changes the design height, so the ratio of the same constrainer must change with
    // it, or dragging the window would hold it to the closed shape.
    editor->setGruskDrawerOpen (true);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1421.0 / 1107.0);
}

TEST (EditorScaling, theDrawerGrowsAndShrinksTheWindowAtItsWidth)
{
    QuorvelProcessor processor;
    auto editor = openEditor (processor);
    editor->setSize (1000, 630);

    editor->setGruskDrawerOpen (true);
    EXPECT_EQ (editor->getWidth(), 1000);
    // The width is kept and the height follows it: 1107 * 1000 / 1421 = 779.03, so 779. The stored
    // scale is then the smaller of 1000 / 1421 = 0.70373 and 779 / 1107 = 0.70370.
    EXPECT_EQ (editor->getHeight(), 779);
    EXPECT_NEAR (processor.getGuiScale(), 0.70370f, 0.00001f);
    EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 1421, 1107));
    EXPECT_TRUE (processor.getGruskDrawerOpen());

    editor->setGruskDrawerOpen (false);
    EXPECT_EQ (editor->getWidth(), 1000);
    // Here the height is rounded, not truncated: 895 * 1000 / 1421 = 629.8 gives 630, so opening
    // and closing lands on the height it began with.
    EXPECT_EQ (editor->getHeight(), 630);
    EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 1421, 895));
    EXPECT_FALSE (processor.getGruskDrawerOpen());
}

TEST (EditorScaling, closingAClosedDrawerOnlyResetsTheButton)
{
    QuorvelProcessor processor;
    auto editor = openEditor (processor);
    editor->setSize (1000, 630);

    // Counts writes of the drawer property alone, since the tree may report other properties as
    // well.
    struct PropertyWatch : juce::ValueTree::Listener
    {
        int changes = 0;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
        {
            changes += id.toString() == "gruskDrawerOpen";
        }
    } watch;
    processor.getParameterTree().state.addListener (&watch);

    editor->setGruskDrawerOpen (false);
    EXPECT_EQ (editor->getBounds().getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 630);
    EXPECT_EQ (watch.changes, 0);
    // Until the drawer has been opened the property is absent, so a close that changes nothing
    // must not create it either.
    EXPECT_FALSE (processor.getParameterTree().state.hasProperty ("gruskDrawerOpen"));

    auto* toggle = dynamic_cast<juce::TextButton*> (findById (*editor, "gruskDrawerToggle"));
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getButtonText(), "SHOW GRUSK");
    EXPECT_FALSE (toggle->getToggleState());
    // The tree keeps a plain pointer to the listener, and the watch is destroyed before the
    // processor, so it has to be removed here.
    processor.getParameterTree().state.removeListener (&watch);
}

TEST (EditorScaling, theDrawerButtonOpensAndClosesTheDrawer)
{
    QuorvelProcessor processor;
    auto editor = openEditor (processor);
    auto* toggle = dynamic_cast<juce::TextButton*> (findById (*editor, "gruskDrawerToggle"));
    ASSERT_NE (toggle, nullptr);

    toggle->triggerClick();
    // triggerClick only posts the click, so the message loop has to run before the drawer moves.
    runMessageLoopUntil ([&] { return editor->isGruskDrawerOpen(); });
    EXPECT_EQ (editor->getHeight(), 1107);
    EXPECT_EQ (toggle->getButtonText(), "HIDE GRUSK");
    EXPECT_TRUE (toggle->getToggleState());

    toggle->triggerClick();
    runMessageLoopUntil ([&] { return ! editor->isGruskDrawerOpen(); });
    EXPECT_EQ (editor->getHeight(), 895);
    EXPECT_EQ (toggle->getButtonText(), "SHOW GRUSK");
}

TEST (EditorScaling, aDrawerLeftOpenOpensWithTheNextEditor)
{
    QuorvelProcessor processor;
    {
        // The inner scope destroys the first editor, leaving the processor as the only place the
        // open drawer can be remembered.
        auto editor = openEditor (processor);
        editor->setGruskDrawerOpen (true);
    }

    auto editor = openEditor (processor);
    EXPECT_TRUE (editor->isGruskDrawerOpen());
    EXPECT_EQ (editor->getWidth(), 1421);
    EXPECT_EQ (editor->getHeight(), 1107);
}

TEST (EditorScaling, theScaleAndTheDrawerTravelWithTheHostState)
{
    juce::MemoryBlock state;
    float savedScale = 0.0f;
    {
        QuorvelProcessor processor;
        auto editor = openEditor (processor);
        editor->setSize (1000, 630);
        editor->setGruskDrawerOpen (true);
        savedScale = processor.getGuiScale();
        processor.getStateInformation (state);
    }

    QuorvelProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    // The scale must come back bit for bit, hence EXPECT_EQ on floats.
    EXPECT_EQ (restored.getGuiScale(), savedScale);
    EXPECT_TRUE (restored.getGruskDrawerOpen());

    // The new editor opens at the truncated width of the stored scale, then the drawer sets the height.
    auto editor = openEditor (restored);
    // Reopening can lose a pixel: the saved 779 / 1107 = 0.703704 gives 999.96, truncated to 999,
    // and the height is then 1107 * 999 / 1421 = 778.2, rounded to 778.
    const int width = (int) (1421.0f * savedScale);
    EXPECT_TRUE (editor->isGruskDrawerOpen());
    EXPECT_EQ (editor->getWidth(), width);
    EXPECT_EQ (editor->getHeight(), (int) std::nearbyint (1107.0f * ((float) width / 1421.0f)));
}

TEST (EditorScaling, hostDataThatIsNotAUsableScaleOpensAtFullSize)
{
    // Zero, negative, NaN and infinite values fall back to full size, unlike a small positive
    // scale such as 0.3, which is clamped to half.
    for (const juce::var& value : { juce::var (0.0), juce::var (-1.5), juce::var (std::numeric_limits<double>::quiet_NaN()),
                                    juce::var (std::numeric_limits<double>::infinity()) })
    {
        QuorvelProcessor processor;
        // Starts from a valid state and overwrites only the scale, so that nothing else can make
        // the restore behave differently.
        auto tree = processor.createStateTree (true);
        tree.setProperty ("guiScaleUI", value, nullptr);
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        processor.setStateInformation (stream.getData(), (int) stream.getDataSize());

        auto editor = openEditor (processor);
        EXPECT_EQ (editor->getWidth(), 1421) << value.toString();
        EXPECT_EQ (editor->getHeight(), 895) << value.toString();
    }
}

TEST (EditorScaling, anEmptyLayoutStoresNoScale)
{
    QuorvelProcessor processor;
    processor.setGuiScale (1.25f);
    auto editor = openEditor (processor);
    // Read after opening, because opening has already replaced 1.25 with the ratio of the
    // truncated size, 1118 / 895 = 1.24916.
    const float stored = processor.getGuiScale();

    editor->setSize (0, 0);
    EXPECT_EQ (processor.getGuiScale(), stored);
    // A width alone is not enough: the smaller ratio would be 0 / 895, and storing that zero would
    // lose the user's scale.
    editor->setSize (800, 0);
    EXPECT_EQ (processor.getGuiScale(), stored);
}
