// What the cabinet holds: its knobs and switches bound to their parameters, the controls found by
// id, the drawer's children on the drawer, and parameters moved from elsewhere showing on them.
#include "EditorTestSupport.h"

#include <algorithm>
#include <set>
#include <thread>

using namespace qv;
using namespace qv::test;

namespace
{
struct EditorFixture : ::testing::Test
{
    // Must stay above the editor: the initialiser below uses it, and on destruction the editor has
    // to go first.
    QuorvelProcessor processor;
    std::unique_ptr<QuorvelEditor> editor = openEditor (processor);

    // Found by walking the component tree, which works while the drawer is closed too, since a
    // hidden component keeps its place among its parent's children.
    juce::Component& drawer() { return *findAll<GruskDrawer> (*editor).at (0); }
};

// Parameter ids, which the knobs' sliders also carry as their component ids. The order is free
// because the list is compared as a set.
const char* const knobIds[] = { "attack",    "decay",      "sustain",    "release",  "glideTime", "voices",  "velSens",
                                "dropSemis", "dropTime",   "drive",      "lofiBits", "lofiRate",  "lofiMix", "filterHP",
                                "filterLP",  "outputGain", "tuneCoarse", "tuneFine", "pbRange" };
// The part of the list above whose knobs sit on the drawer; the other thirteen are on the canvas.
const char* const drawerKnobIds[] = { "drive", "lofiBits", "lofiRate", "lofiMix", "filterHP", "filterLP" };
} // namespace

TEST_F (EditorFixture, nineteenKnobsBoundToTheirParametersByTheirIds)
{
    const auto knobs = findAll<ParamKnob> (*editor);
    ASSERT_EQ (knobs.size(), 19u);

    // Together with the size check this catches duplicates: if two of the nineteen knobs shared an
    // id, the set would hold eighteen and differ from the expected one.
    std::set<juce::String> ids;
    for (auto* knob : knobs)
    {
        const auto id = knob->getSlider().getComponentID();
        ids.insert (id);
        EXPECT_EQ (knob->getSlider().paramID, id);
        auto* parameter = processor.getParameterTree().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // Bound: the knob shows the parameter's range and current value.
        EXPECT_DOUBLE_EQ (knob->getSlider().getMinimum(), parameter->getNormalisableRange().start) << id;
        EXPECT_DOUBLE_EQ (knob->getSlider().getMaximum(), parameter->getNormalisableRange().end) << id;
        // The parameter's value is a float and the slider's a double, so the current value is
        // compared with a small tolerance, while the range ends must match.
        EXPECT_NEAR (knob->getSlider().getValue(), plainValue (processor, id), 1.0e-4) << id;
    }
    EXPECT_EQ (ids, std::set<juce::String> (std::begin (knobIds), std::end (knobIds)));
}

TEST_F (EditorFixture, knobTitles)
{
    const std::pair<const char*, const char*> titles[] = {
        { "attack", "ATTACK" },          { "glideTime", "GLIDE" },   { "velSens", "VELOCITY" },
        { "dropSemis", "DROP" },         { "dropTime", "TIME" },     { "lofiMix", "GRUSK MIX" },
        { "filterHP", "HIGH PASS" },     { "filterLP", "LOW PASS" }, { "outputGain", "OUTPUT" },
        { "tuneCoarse", "TUNE COARSE" }, { "pbRange", "PB RANGE" },
    };
    for (const auto& [id, title] : titles)
    {
        auto* slider = findById (*editor, id);
        ASSERT_NE (slider, nullptr) << id;
        // The id belongs to the slider inside the knob, so the knob with its label is the slider's
        // parent.
        auto* knob = dynamic_cast<ParamKnob*> (slider->getParentComponent());
        ASSERT_NE (knob, nullptr) << id;
        EXPECT_EQ (knob->getLabel().getText(), title);
    }
}

TEST_F (EditorFixture, sevenSwitchesWithTheirSegments)
{
    // Options are listed in the order of the parameter's values: segment i has the component id of
    // the parameter followed by _i, as in trigMode_1 for ONE-SHOT.
    const struct
    {
        const char* id;
        juce::StringArray options;
        const char* title;
    } expected[] = {
        { "glideMode", { "OFF", "LEGATO", "ALWAYS" }, "GLIDE MODE" },
        { "voiceMode", { "POLY", "MONO" }, "VOICE" },
        { "trigMode", { "GATE", "ONE-SHOT" }, "TRIGGER" },
        { "pitchMode", { "REPITCH", "STRETCH" }, "PITCH" },
        { "dropOn", { "OFF", "ON" }, "QUORVEL" },
        { "lofiOn", { "CLEAN", "9.31" }, "CHARACTER" },
        { "lofiHardBits", { "WARM", "HARD" }, "BITS MODE" },
    };

    // The table proves that these seven are present; the count proves that there is no eighth.
    EXPECT_EQ (findAll<SegmentSwitch> (*editor).size(), 7u);
    for (const auto& e : expected)
    {
        auto* first = findById (*editor, juce::String (e.id) + "_0");
        ASSERT_NE (first, nullptr) << e.id;
        // The switch itself is reached through its first segment, whose parent it is.
        auto* segmentSwitch = dynamic_cast<SegmentSwitch*> (first->getParentComponent());
        ASSERT_NE (segmentSwitch, nullptr) << e.id;
        EXPECT_EQ (segmentSwitch->getTitleLabel().getText(), e.title);
        // An ASSERT because the loop below dereferences each segment up to the expected number;
        // with fewer segments it would go past the last one.
        ASSERT_EQ (segmentSwitch->getNumSegments(), e.options.size()) << e.id;
        for (int i = 0; i < e.options.size(); ++i)
        {
            EXPECT_EQ (segmentSwitch->getSegment (i)->getButtonText(), e.options[i]);
            EXPECT_EQ (segmentSwitch->getSegment (i)->getComponentID(), juce::String (e.id) + "_" + juce::String (i));
        }
    }
}

TEST_F (EditorFixture, controlsFoundByTheirIdsWithTheirTexts)
{
    // Buttons that are not segments of a switch, with the text they show before a sample is
    // loaded. LINEAR is curve 0, the initial one for both fades.
    const std::pair<const char*, const char*> buttons[] = {
        { "gruskDrawerToggle", "SHOW GRUSK" }, { "fadeInCurve", "LINEAR" },   { "fadeOutCurve", "LINEAR" },
        { "tokenSlot", "INSERT TOKEN" },       { "reverseOn_toggle", "REV" },
    };
    for (const auto& [id, text] : buttons)
    {
        auto* button = dynamic_cast<juce::TextButton*> (findById (*editor, id));
        ASSERT_NE (button, nullptr) << id;
        EXPECT_EQ (button->getButtonText(), text);
    }

    auto* rootNote = dynamic_cast<juce::Slider*> (findById (*editor, "rootNote"));
    ASSERT_NE (rootNote, nullptr);
    EXPECT_EQ (rootNote->getMinimum(), 0.0);
    EXPECT_EQ (rootNote->getMaximum(), 127.0);
    EXPECT_EQ (rootNote->getInterval(), 1.0);

    // The editor's own buttons, the screen's zoom buttons and the library panel's library and Vault
    // buttons; the first refresh already names the loop's state.
    std::set<juce::String> texts;
    // A switch's segments are text buttons as well, so those with a SegmentSwitch as parent are
    // left out. The texts go into a set, which folds the two curve buttons into a single LINEAR
    // entry.
    for (auto* button : findAll<juce::TextButton> (editor->getContent()))
        if (dynamic_cast<SegmentSwitch*> (button->getParentComponent()) == nullptr)
            texts.insert (button->getButtonText());
    EXPECT_EQ (texts, (std::set<juce::String> {
                          "<",          ">",      "SAVE",      "INSERT TOKEN",  "SAVE META",      "LOOP OFF",
                          "SHOW GRUSK", "LINEAR", "REV",       "LOCATE FILE",   "LOCATE FOLDER",  "SEARCH LIBRARY",
                          "+",          "-",      "FIT",       "IMPORT FOLDER", "COLLECT SAMPLE", "RESCAN",
                          "FAVORITE",   "CLEAR",  "VAULT REC", "PRINT TOKEN",   "PRINT KIT",      "STEREO",
                          "16 BIT",     "MINOR",  "OPEN VAULT" }));

    std::set<juce::String> labels;
    for (auto* label : cabinetLabels (*editor))
        labels.insert (label->getText());
    // count() on a set gives 0 or 1, so it reads as present or not. Other labels are allowed,
    // unlike in the exact comparison of the button texts above.
    EXPECT_TRUE (labels.count ("v0.11.1"));
    EXPECT_TRUE (labels.count ("INSERT SAMPLE"));
    EXPECT_TRUE (labels.count ("PRIZE COUNTER  /  PLAYER 1"));
}

TEST_F (EditorFixture, theDrawerHoldsTheCharacterModule)
{
    for (const auto* id : drawerKnobIds)
    {
        auto* slider = findById (drawer(), id);
        ASSERT_NE (slider, nullptr) << id;
        // Two levels up: the slider's parent is its knob and the knob's parent the drawer. The
        // switches below follow the same pattern with segment and switch.
        EXPECT_EQ (slider->getParentComponent()->getParentComponent(), &drawer()) << id;
    }
    for (const auto* id : { "lofiOn_0", "lofiHardBits_0" })
    {
        auto* segment = findById (drawer(), id);
        ASSERT_NE (segment, nullptr) << id;
        EXPECT_EQ (segment->getParentComponent()->getParentComponent(), &drawer()) << id;
    }
    EXPECT_EQ (findAll<CoreMedallion> (drawer()).size(), 1u);
    // Searching the whole editor finds the medallion under the drawer as well, and as a direct
    // child rather than nested deeper.
    EXPECT_EQ (findAll<CoreMedallion> (*editor).at (0)->getParentComponent(), &drawer());

    std::set<juce::String> buttons;
    // Looks at direct children, so the segment buttons, which lie one level further down inside
    // their switches, do not appear in the set.
    for (auto* child : drawer().getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.insert (button->getButtonText());
    EXPECT_EQ (buttons, (std::set<juce::String> { "LOCATE FILE", "LOCATE FOLDER", "SEARCH LIBRARY" }));

    // The knobs that are not the drawer's sit on the canvas.
    EXPECT_EQ (findById (*editor, "attack")->getParentComponent()->getParentComponent(), &editor->getContent());
    EXPECT_EQ (drawer().getParentComponent(), &editor->getContent());
}

TEST_F (EditorFixture, everyChildSitsAtItsDesignRectangle)
{
    // getBounds() is relative to the parent, so controls on the drawer are given in the drawer's
    // coordinates. The filterLP knob at (1007, 44) on the drawer at (24, 895) lies at (1031, 939)
    // on the canvas.
    EXPECT_EQ (findAll<CrtWaveform> (*editor).at (0)->getBounds(), juce::Rectangle<int> (449, 176, 710, 367));
    EXPECT_EQ (findAll<LibraryPanel> (*editor).at (0)->getBounds(), juce::Rectangle<int> (70, 166, 311, 468));
    EXPECT_EQ (drawer().getBounds(), juce::Rectangle<int> (24, 895, 1373, 200));
    EXPECT_EQ (findAll<CoreMedallion> (*editor).at (0)->getBounds(), juce::Rectangle<int> (779, 65, 96, 96));
    EXPECT_EQ (boundsOnCanvas (*editor, *findById (*editor, "tokenSlot")), juce::Rectangle<int> (1207, 390, 130, 42));
    EXPECT_EQ (boundsOnCanvas (*editor, *findById (*editor, "gruskDrawerToggle")),
               juce::Rectangle<int> (1190, 811, 145, 38));
    EXPECT_EQ (boundsOnCanvas (*editor, *findById (*editor, "reverseOn_toggle")), juce::Rectangle<int> (1070, 551, 62, 30));
    EXPECT_EQ (findById (*editor, "attack")->getParentComponent()->getBounds(), juce::Rectangle<int> (91, 681, 76, 112));
    EXPECT_EQ (findById (*editor, "pbRange")->getParentComponent()->getBounds(), juce::Rectangle<int> (1152, 681, 76, 112));
    EXPECT_EQ (findById (*editor, "filterLP")->getParentComponent()->getBounds(), juce::Rectangle<int> (1007, 44, 88, 130));
    EXPECT_EQ (findById (*editor, "trigMode_0")->getParentComponent()->getBounds(),
               juce::Rectangle<int> (970, 29, 226, 48));
    EXPECT_EQ (findById (*editor, "lofiHardBits_0")->getParentComponent()->getBounds(),
               juce::Rectangle<int> (1138, 110, 205, 58));

    // The drawer shows only while open; the texts lie above the screen and the panels.
    EXPECT_FALSE (drawer().isVisible());
    auto& content = editor->getContent();
    // The child index is the drawing order: a higher index is painted later and lies in front.
    const int screenIndex = content.getIndexOfChildComponent (findAll<CrtWaveform> (*editor).at (0));
    const auto mirror = editor->getMirrorControls();
    // These four are recognised by their address. The fifth label that has to lie in front is not
    // among the mirror controls and is recognised by its rectangle instead.
    const juce::Label* textsInFront[] = { &mirror.info, &mirror.status, &mirror.voices, &mirror.rootSource };
    EXPECT_EQ (boundsOnCanvas (*editor, mirror.voices), design::voicesLabel.toRectangle());
    EXPECT_EQ (boundsOnCanvas (*editor, mirror.rootSource), design::rootSourceLabel.toRectangle());
    // Guards the loop against passing without checking anything: four labels found by address and
    // one by rectangle must make five.
    int inFront = 0;
    for (auto* label : cabinetLabels (*editor))
    {
        if (std::find (std::begin (textsInFront), std::end (textsInFront), label) != std::end (textsInFront)
            || boundsOnCanvas (*editor, *label) == design::versionLabel.toRectangle())
        {
            // A label may sit inside another component, so the comparison uses the direct child of
            // the content that contains it; indices of different parents would mean nothing side
            // by side.
            EXPECT_GT (content.getIndexOfChildComponent (canvasChildHolding (*editor, *label)), screenIndex)
                << label->getText();
            ++inFront;
        }
        // Both start as true so that the label has to clear them. Texts in front of the screen
        // must let clicks through, or they would block drags on the waveform beneath.
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children) << label->getText();
    }
    EXPECT_EQ (inFront, 5);
}

TEST_F (EditorFixture, aParameterMovedThroughTheTreeMovesItsKnobAndSwitch)
{
    auto* knob = dynamic_cast<juce::Slider*> (findById (*editor, "filterLP"));
    ASSERT_NE (knob, nullptr);
    // Runs on the message thread, and the knob is checked straight away. The switch below gets
    // time on the message loop, as its update may arrive later.
    setPlainValue (processor, "filterLP", 5000.0f);
    EXPECT_NEAR (knob->getValue(), 5000.0, 0.5);

    auto* mono = dynamic_cast<juce::Button*> (findById (*editor, "voiceMode_1"));
    ASSERT_NE (mono, nullptr);
    setPlainValue (processor, "voiceMode", 1.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return mono->getToggleState(); }));
    // Selecting the second segment has to release the first, so that one value lights one segment.
    EXPECT_FALSE (dynamic_cast<juce::Button*> (findById (*editor, "voiceMode_0"))->getToggleState());
}

TEST_F (EditorFixture, aParameterMovedFromAnotherThreadReachesItsKnobAndSwitch)
{
    auto* knob = dynamic_cast<juce::Slider*> (findById (*editor, "attack"));
    auto* always = dynamic_cast<juce::Button*> (findById (*editor, "glideMode_2"));
    ASSERT_NE (knob, nullptr);
    ASSERT_NE (always, nullptr);

    // Stands in for a host that automates from its own thread. It changes parameters and touches
    // no component, as components belong to the message thread.
    std::thread host ([this] {
        setPlainValue (processor, "attack", 1234.0f);
        setPlainValue (processor, "glideMode", 2.0f);
    });
    // Joined before the message loop runs, so both changes are complete and what remains is to
    // carry them to the controls.
    host.join();

    // Waits for both controls in one condition. If that times out, the two checks after it tell
    // which of them lagged behind.
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return std::abs (knob->getValue() - 1234.0) < 0.5 && always->getToggleState(); }));
    EXPECT_NEAR (knob->getValue(), 1234.0, 0.5);
    EXPECT_TRUE (always->getToggleState());
}

TEST_F (EditorFixture, aClickOnASwitchSendsOneGesture)
{
    auto* parameter = processor.getParameterTree().getParameter ("trigMode");
    GestureCounter gestures (*parameter);
    auto* oneShot = dynamic_cast<juce::Button*> (findById (*editor, "trigMode_1"));
    ASSERT_NE (oneShot, nullptr);

    // triggerClick() posts the click instead of performing it, so nothing has happened yet when it
    // returns; the loop below delivers it.
    oneShot->triggerClick();
    runMessageLoopUntil ([&] { return gestures.ends > 0; });
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // Exactly one change, inside the gesture: the click moves the parameter from GATE, 0, to
    // ONE-SHOT, 1, in a single step.
    EXPECT_EQ (gestures.valueChangesInsideGestures, 1);
    EXPECT_EQ (plainValue (processor, "trigMode"), 1.0f);
    EXPECT_TRUE (oneShot->getToggleState());
}

TEST_F (EditorFixture, aDoubleClickOnAKnobSendsOneGestureAndReturnsToTheDefault)
{
    // Moves the value away from its default of 500 so that the return can be seen. The counter is
    // attached afterwards and does not count this change.
    setPlainValue (processor, "decay", 4000.0f);
    auto* parameter = processor.getParameterTree().getParameter ("decay");
    auto* slider = dynamic_cast<juce::Slider*> (findById (*editor, "decay"));
    ASSERT_NE (slider, nullptr);
    GestureCounter gestures (*parameter);

    // The press that the framework reports as a double-click: down, double-click, up.
    const auto centre = slider->getLocalBounds().getCentre().toFloat();
    // The last argument is the number of clicks. The down and up around the double-click matter
    // because a press on a slider may open a gesture of its own.
    slider->mouseDown (mouseEventOn (*slider, centre, 2));
    slider->mouseDoubleClick (mouseEventOn (*slider, centre, 2));
    slider->mouseUp (mouseEventOn (*slider, centre, 2));

    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // A depth of 1 means that no second gesture was begun inside the first. Balanced counts alone
    // could not rule out nesting, though here begins must also be exactly one.
    EXPECT_EQ (gestures.deepest, 1);
    EXPECT_EQ (gestures.valueChangesOutsideGestures, 0);
    EXPECT_NEAR (plainValue (processor, "decay"), 500.0f, 0.01f);
}
