// What the ticks repaint, painted cheaply and the same: the cabinet behind the controls from its
// image, a repaint of a few small areas giving the pixels a whole paint gives, and the pictures the
// switches and the medallion keep looking as their drawing does, and following their changes.
#include "EditorTestSupport.h"

#include "editor/CabinetBackdrop.h"
#include "editor/look/PixelCache.h"
#include "editor/panels/GruskDrawer.h"

using namespace qv;
using namespace qv::test;

namespace
{
struct Differences
{
    int largest = 0;   // of a colour channel, alpha included
    int beyondTwo = 0; // pixels differing by more than 2
};

Differences compare (const juce::Image& a, const juce::Image& b)
{
    Differences d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int difference = juce::jmax (colourDistance (p, q), std::abs ((int) p.getAlpha() - (int) q.getAlpha()));
            d.largest = juce::jmax (d.largest, difference);
            d.beyondTwo += difference > 2;
        }
    return d;
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    return compare (a, b).largest;
}

/** A picture drawn once and copied looks as the drawing does: the same to within 2 but for the odd
    pixel of a rounded outline where the scaled drawing's curves are flattened a hair differently
    at another place on the grid. */
::testing::AssertionResult looksTheSame (const juce::Image& picture, const juce::Image& drawing)
{
    const auto d = compare (picture, drawing);
    const int rare = picture.getWidth() * picture.getHeight() / 10000;
    if (d.beyondTwo <= rare && d.largest <= 24)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << d.beyondTwo << " pixels differ by more than 2 (at most " << rare
                                         << "), the largest by " << d.largest;
}

/** Paints the editor into the window's image as JUCE's window does: only the region, cleared first. */
void repaintRegion (QuorvelEditor& editor, juce::Image& window, const juce::RectangleList<int>& region)
{
    for (const auto& area : region)
        window.clear (area);
    auto context = editor.getLookAndFeel().createGraphicsContext (window, {}, region);
    juce::Graphics g (*context);
    editor.paintEntireComponent (g, true);
}

juce::Image wholePaint (QuorvelEditor& editor)
{
    juce::Image window (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    repaintRegion (editor, window, juce::RectangleList<int> (editor.getLocalBounds()));
    return window;
}

/** The editor's own rectangle of a component anywhere in it. */
juce::Rectangle<int> inEditor (QuorvelEditor& editor, juce::Component& component)
{
    return editor.getLocalArea (&component, component.getLocalBounds());
}

struct EditorRepaint : ::testing::TestWithParam<int>
{
    EditorRepaint()
    {
        editor->setGruskDrawerOpen (true);
        const int width = GetParam();
        editor->setSize (width, (int) std::lround (width * 1107.0 / 1421.0));
        editor->tick(); // the drawer fades in over two ticks
        editor->tick();
    }

    std::vector<juce::Component*> tickingControls()
    {
        std::vector<juce::Component*> controls;
        for (auto* segmentSwitch : findAll<SegmentSwitch> (*editor))
            controls.push_back (segmentSwitch);
        controls.push_back (findAll<CoreMedallion> (*editor).at (0));
        return controls;
    }

    void tickAll()
    {
        for (auto* control : tickingControls())
            if (auto* segmentSwitch = dynamic_cast<SegmentSwitch*> (control))
                segmentSwitch->tick();
            else
                dynamic_cast<CoreMedallion*> (control)->tick();
    }

    /** The same editor painted with the switches and the medallion drawing straight onto it. */
    juce::Image paintedWithoutPictures()
    {
        for (auto* control : tickingControls())
            control->setCachedComponentImage (nullptr);
        return wholePaint (*editor);
    }

    QuorvelProcessor processor;
    std::unique_ptr<QuorvelEditor> editor = openEditor (processor);
};

/** How often the control's picture was drawn; -1 without a picture. */
int rendersOf (juce::Component& control)
{
    const auto* cache = dynamic_cast<PixelCache*> (control.getCachedComponentImage());
    return cache != nullptr ? cache->getRenderCount() : -1;
}
} // namespace

// --- The cabinet from its image ------------------------------------------------------------------

TEST (CachedBackdrop, paintsTheCabinetPixelForPixelAtEverySizeAndScale)
{
    const auto artwork = loadCabinetArtwork().convertedToFormat (juce::Image::RGB);
    CabinetBackdrop backdrop;

    // One backdrop through sizes, a drawer opening and closing, a screen scale and a drag hover:
    // each paint is the cabinet's own, never the picture of the size before.
    const struct
    {
        int width, height, designHeight;
        float pixelScale;
        bool dragHover;
    } cases[] = {
        { 1421, 895, 895, 1.0f, false },  { 1000, 630, 895, 1.0f, false }, { 1000, 779, 1107, 1.0f, false },
        { 1700, 1130, 895, 1.0f, false }, { 1066, 672, 895, 1.0f, true },  { 1066, 672, 895, 1.25f, false },
        { 1421, 895, 895, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        const auto paint = [&] (auto&& painter) {
            juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.width * c.pixelScale),
                               juce::roundToInt ((float) c.height * c.pixelScale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (c.pixelScale));
            painter (g);
            return image;
        };
        const auto cached = paint (
            [&] (juce::Graphics& g) { backdrop.paint (g, c.width, c.height, c.designHeight, c.dragHover); });
        const auto direct = paint (
            [&] (juce::Graphics& g) { paintCabinet (g, c.width, c.height, c.designHeight, artwork, c.dragHover); });
        EXPECT_EQ (largestDifference (cached, direct), 0)
            << c.width << " x " << c.height << " at " << c.pixelScale << (c.dragHover ? ", hovered" : "");
    }
}

// --- Repainting a part --------------------------------------------------------------------------

TEST_P (EditorRepaint, aRepaintOfSomeAreasGivesThePixelsOfAWholePaint)
{
    const auto whole = wholePaint (*editor);

    // The ticking controls, one by one and all at once; small areas on the drawer's corners, edges,
    // texts and hairline, which a repaint inside the drawer leaves out; and areas anywhere.
    std::vector<juce::RectangleList<int>> regions;
    juce::RectangleList<int> ticking;
    for (auto* control : tickingControls())
    {
        regions.emplace_back (inEditor (*editor, *control));
        ticking.add (inEditor (*editor, *control));
    }
    regions.push_back (ticking);

    auto& drawer = *findAll<GruskDrawer> (*editor).at (0);
    const int w = drawer.getWidth(), h = drawer.getHeight();
    for (const auto& onDrawer : { juce::Rectangle<int> (0, 0, 14, 14),
                                  { w - 14, 0, 14, 14 },
                                  { 0, h - 14, 14, 14 },
                                  { w - 14, h - 14, 14, 14 },
                                  { 500, 0, 30, 12 },
                                  { 600, h - 12, 30, 12 },
                                  { 0, 90, 12, 30 },
                                  { w - 12, 90, 12, 30 },
                                  { 60, 10, 40, 30 },
                                  { 300, 10, 60, 20 },
                                  { w - 150, 10, 60, 20 },
                                  { 400, 30, 60, 10 } })
        regions.emplace_back (editor->getLocalArea (&drawer, onDrawer));

    juce::Random random (25);
    for (int i = 0; i < 12; ++i)
        regions.emplace_back (juce::Rectangle<int> (random.nextInt (editor->getWidth() - 40),
                                                    random.nextInt (editor->getHeight() - 40), 1 + random.nextInt (300),
                                                    1 + random.nextInt (200)));

    for (const auto& region : regions)
    {
        auto window = whole.createCopy();
        repaintRegion (*editor, window, region);
        const auto area = region.getBounds().getIntersection (whole.getBounds());
        // As on the drawer alone: a level or two where a stroke or a glyph crosses an edge.
        EXPECT_LE (largestDifference (window.getClippedImage (area), whole.getClippedImage (area)), 3) << area.toString();
    }
}

TEST (GruskDrawerRepaint, aRepaintOfAPartGivesThePixelsOfAWholePaintOnItsOwn)
{
    QuorvelProcessor processor;
    StatusLines statusLines;
    GruskDrawer drawer (processor, statusLines);
    drawer.setBounds (0, 0, 1373, 200);

    // On a transparent window, what a repaint leaves out shows at full strength: the corners the
    // tray does not cover, the outline, the texts and the hairline.
    const auto paintDrawer = [&] (juce::Image& window, const juce::RectangleList<int>& region) {
        for (const auto& area : region)
            window.clear (area);
        juce::LowLevelGraphicsSoftwareRenderer context (window, {}, region);
        juce::Graphics g (context);
        drawer.paintEntireComponent (g, true);
    };

    juce::Image whole (juce::Image::ARGB, 1373, 200, true);
    paintDrawer (whole, juce::RectangleList<int> (whole.getBounds()));

    const juce::Rectangle<int> parts[] = {
        { 0, 0, 14, 14 },     { 1359, 0, 14, 14 }, { 0, 186, 14, 14 },   { 1359, 186, 14, 14 }, { 500, 0, 30, 12 },
        { 600, 188, 30, 12 }, { 0, 90, 12, 30 },   { 1361, 90, 12, 30 }, { 60, 10, 40, 30 },    { 300, 10, 60, 20 },
        { 1223, 10, 60, 20 }, { 400, 30, 60, 10 }, { 5, 5, 8, 8 },       { 779, 65, 96, 96 },   { 1138, 43, 205, 58 },
        { 258, 10, 8, 20 }, // the first letter of the header
    };
    for (const auto& part : parts)
    {
        auto window = whole.createCopy();
        paintDrawer (window, juce::RectangleList<int> (part));
        // A part's edges round a level or two the other way where a stroke or a glyph crosses them.
        EXPECT_LE (largestDifference (window.getClippedImage (part), whole.getClippedImage (part)), 3) << part.toString();
    }
}

// --- The pictures of the ticking controls --------------------------------------------------------

TEST_P (EditorRepaint, thePicturesLookAsTheDrawingDoes)
{
    const auto withPictures = wholePaint (*editor);
    EXPECT_TRUE (looksTheSame (withPictures, paintedWithoutPictures()));
}

TEST_P (EditorRepaint, aTickOfAnUnchangedControlCopiesItsPicture)
{
    // The first tick lights each switch's segment.
    tickAll();
    auto window = wholePaint (*editor);
    std::vector<int> renders;
    for (auto* control : tickingControls())
        renders.push_back (rendersOf (*control));

    for (int tick = 0; tick < 5; ++tick)
    {
        tickAll();
        juce::RectangleList<int> region;
        for (auto* control : tickingControls())
            region.add (inEditor (*editor, *control));
        repaintRegion (*editor, window, region);
    }

    for (size_t i = 0; i < renders.size(); ++i)
    {
        EXPECT_GT (renders[i], 0) << "control " << i;
        EXPECT_EQ (rendersOf (*tickingControls()[i]), renders[i]) << "control " << i;
    }
}

TEST_P (EditorRepaint, thePicturesFollowASegmentTheHostLightsAndTheMedallionSwitchingOn)
{
    wholePaint (*editor);

    setPlainValue (processor, "pitchMode", 1.0f);
    setPlainValue (processor, "lofiOn", 1.0f);
    tickAll();

    auto* stretch = dynamic_cast<juce::Button*> (findById (*editor, "pitchMode_1"));
    ASSERT_NE (stretch, nullptr);
    ASSERT_TRUE (stretch->getToggleState());
    ASSERT_TRUE (findAll<CoreMedallion> (*editor).at (0)->isShowingOn());
    wholePaint (*editor);

    // The pulse fades over the medallion's ticks.
    tickAll();
    tickAll();
    const auto withPictures = wholePaint (*editor);
    EXPECT_TRUE (looksTheSame (withPictures, paintedWithoutPictures()));
}

TEST_P (EditorRepaint, aClickedSwitchFlashesInItsPicture)
{
    wholePaint (*editor);
    auto* mono = dynamic_cast<juce::Button*> (findById (*editor, "voiceMode_1"));
    ASSERT_NE (mono, nullptr);
    mono->triggerClick();
    runMessageLoopUntil ([&] { return mono->getToggleState(); });

    auto* segmentSwitch = dynamic_cast<SegmentSwitch*> (mono->getParentComponent());
    ASSERT_NE (segmentSwitch, nullptr);
    wholePaint (*editor);

    // The flash fades over the ticks that follow, with nothing else of the switch changing.
    segmentSwitch->tick();
    segmentSwitch->tick();
    ASSERT_GT (segmentSwitch->getFlash(), 0.0f);
    const auto withPictures = wholePaint (*editor);
    EXPECT_TRUE (looksTheSame (withPictures, paintedWithoutPictures()));
}

INSTANTIATE_TEST_SUITE_P (Widths, EditorRepaint, ::testing::Values (1421, 1000),
                          [] (const auto& width) { return std::to_string (width.param); });
