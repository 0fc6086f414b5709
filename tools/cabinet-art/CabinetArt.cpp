// cabinet-art: draws the editor's cabinet artwork and writes it as a PNG of 1421 x 1107 pixels.
//
//     cabinet-art <file.png>
//
// The picture is laid out on the editor's design table: frames around the screen, the library,
// the prize counter and the knob rows, amber titles where the panels leave room, the "QUORVEL"
// marquee, the token-slot plate, and the drawer's tray below the cabinet (rows 895 to 1106).
// Whatever the editor paints its opaque panels over is never seen, so nothing is drawn for it.
#include "editor/CabinetLayout.h"
#include "editor/look/Colours.h"
#include "editor/look/Fonts.h"

#include <iostream>

namespace
{
using namespace qv;

// The top byte of these values has no effect on the picture, because colour() replaces it with the
// alpha it is given.
constexpr juce::uint32 bodyTop = 0xFF101628;
constexpr juce::uint32 bodyBottom = 0xFF070A14;
constexpr juce::uint32 bezelLight = 0xFF262F45;
constexpr juce::uint32 bezelDark = 0xFF0A0E18;
constexpr juce::uint32 chrome = 0xFF8C8FA0;

juce::Rectangle<float> area (const design::Rect& r)
{
    return r.toRectangle().toFloat();
}

// The given alpha replaces the one in argb instead of multiplying it: 0xFF000000 with 0.85 is a
// black that lets 15 percent of the layer below show through. It has to stay within 0 to 1.
juce::Colour colour (juce::uint32 argb, float alpha = 1.0f)
{
    return juce::Colour (argb).withAlpha (alpha);
}

/** A soft light: the same rounded shape stroked wider and fainter a few times. */
void glow (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::uint32 argb, float strength)
{
    // The strokes are 12, 9, 6 and 3 wide at strength / 17, / 10, / 5 and / 2, so 0.9 gives alphas
    // of about 0.05, 0.09, 0.18 and 0.45. They are centred on the same outline and add up towards
    // it, and the widest reaches 6 units outside r, which neighbouring artwork has to allow for.
    for (int i = 4; i >= 1; --i)
    {
        g.setColour (colour (argb, strength / (float) (i * i + 1)));
        g.drawRoundedRectangle (r, corner, (float) i * 3.0f);
    }
    // The thin line at full strength comes last so that the haze does not soften it.
    g.setColour (colour (argb, strength));
    g.drawRoundedRectangle (r, corner, 1.2f);
}

// The halo is twelve copies of the text at alpha 0.10, shifted 3, 2 and 1 units in four
// directions, with the solid text on top. Where copies overlap near the letters the light builds
// up. The font set here stays set on g, so later text has to choose its own.
void glowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, float height, juce::uint32 argb,
               juce::Justification justification = juce::Justification::centred)
{
    g.setFont (makeFont (height, true));
    for (int i = 3; i >= 1; --i)
    {
        g.setColour (colour (argb, 0.10f));
        for (const auto& offset : { juce::Point<float> (-1, 0), { 1, 0 }, { 0, -1 }, { 0, 1 } })
            g.drawText (text, r.translated (offset.x * (float) i, offset.y * (float) i), justification, false);
    }
    g.setColour (colour (argb));
    g.drawText (text, r, justification, false);
}

/** A moulded frame around a control group: a dark bevelled rim with a thin amber or cyan edge. */
void frame (juce::Graphics& g, juce::Rectangle<float> inner, float margin, float corner, juce::uint32 edge)
{
    // The margin grows outwards, so a caller passes the bounds of the control group itself. Adding
    // the margin to the corner radius keeps the outer curve parallel to the inner one.
    const auto outer = inner.expanded (margin);
    g.setGradientFill (juce::ColourGradient (colour (bezelLight), outer.getX(), outer.getY(), colour (bezelDark),
                                             outer.getX(), outer.getBottom(), false));
    g.fillRoundedRectangle (outer, corner + margin);
    g.setColour (colour (0xFF000000, 0.85f));
    // The dark well covers 2 units of the margin, so the bevel left to see is margin - 2 wide: 10
    // for a margin of 12, 1 for a margin of 3. A margin of 2 or less would hide it. The well also
    // darkens whatever was painted inside the frame before, which is why contents are drawn after
    // their frame.
    g.fillRoundedRectangle (inner.expanded (2.0f), corner + 2.0f);
    g.setColour (colour (edge, 0.55f));
    g.drawRoundedRectangle (outer.reduced (1.0f), corner + margin - 1.0f, 1.2f);
    // The highlight stops short of both ends by the corner radius, to stay on the straight part of
    // the top edge.
    g.setColour (colour (0xFFFFFFFF, 0.06f));
    g.drawLine (outer.getX() + corner, outer.getY() + 2.0f, outer.getRight() - corner, outer.getY() + 2.0f, 1.0f);
}

// Centres the text in r and fills the space left over with rules, so the width of r decides
// whether there are rules and how long they are.
void title (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, float height = 14.0f)
{
    g.setFont (makeFont (height, true));
    g.setColour (colour (colours::amber));
    g.drawText (text, r, juce::Justification::centred, false);

    // Short rules either side of the text, as on an arcade bezel.
    const float textWidth = g.getCurrentFont().getStringWidthFloat (text);
    const float y = r.getCentreY();
    const float gap = 10.0f;
    const float left = r.getCentreX() - textWidth * 0.5f - gap;
    const float right = r.getCentreX() + textWidth * 0.5f + gap;
    g.setColour (colour (colours::amber, 0.45f));
    // A rule is drawn when more than 12 units are free on its side; less the 4 unit inset, the
    // shortest is just over 8 long. With r from 0 to 200 and text 100 wide, left is 40 and right
    // is 160, giving rules from 4 to 40 and from 160 to 196. Text wider than r gets none.
    if (left - r.getX() > 12.0f)
        g.drawLine (r.getX() + 4.0f, y, left, y, 1.0f);
    if (r.getRight() - right > 12.0f)
        g.drawLine (right, y, r.getRight() - 4.0f, y, 1.0f);
}

// --- The cabinet ---------------------------------------------------------------------------

void drawBody (juce::Graphics& g)
{
    const float w = (float) design::width;
    const float h = (float) design::closedHeight;

    // This opaque fill covers the closed cabinet's rows and has to come before the rest of the
    // body, which is blended over it.
    g.setGradientFill (juce::ColourGradient (colour (bodyTop), 0.0f, 0.0f, colour (bodyBottom), 0.0f, h, false));
    g.fillRect (0.0f, 0.0f, w, h);

    // A faint perspective grid fading up from the bottom of the cabinet.
    const float horizon = 560.0f;
    for (int i = 0; i < 14; ++i)
    {
        const float t = (float) i / 13.0f;
        const float y = horizon + (h - horizon) * t * t;
        g.setColour (colour (colours::pink, 0.05f + 0.10f * t));
        g.drawLine (0.0f, y, w, y, 1.0f);
    }
    for (int i = -16; i <= 16; ++i)
    {
        // The lines stand 14 apart at the horizon and 110 apart at the bottom, which makes them
        // fan out from the centre. From the seventh on either side they leave the picture before
        // reaching the bottom (7 x 110 = 770, past the half width of 710.5); they are still needed
        // to fill the outer parts higher up.
        const float xBottom = w * 0.5f + (float) i * 110.0f;
        g.setColour (colour (colours::pink, 0.08f));
        g.drawLine (w * 0.5f + (float) i * 14.0f, horizon, xBottom, h, 1.0f);
    }

    // Side panels with a lit edge, like a cabinet's T-moulding.
    for (const float x : { 0.0f, w - 30.0f })
    {
        // The gradient starts at x, so both panels run from light on their left to dark on their
        // right.
        g.setGradientFill (juce::ColourGradient (colour (0xFF141A2E), x, 0.0f, colour (0xFF05070D), x + 30.0f, 0.0f, false));
        g.fillRect (x, 0.0f, 30.0f, h);
    }
    for (const float x : { 30.0f, w - 31.0f })
    {
        // The faint band is 7 wide and centred on the 1 wide line, from x - 3 to x + 4. It spills
        // onto the side panel, so the panels must already be painted. The two lines sit just
        // inside the panels, at 30 and w - 31.
        g.setColour (colour (colours::cyan, 0.10f));
        g.fillRect (x - 3.0f, 0.0f, 7.0f, h);
        g.setColour (colour (colours::cyan, 0.75f));
        g.fillRect (x, 0.0f, 1.0f, h);
    }

    // The top edge and the kick plate.
    g.setColour (colour (colours::pink, 0.7f));
    // The plate below begins at 31 and ends at w - 31, which leaves the bright cyan lines at 30
    // and w - 31 visible down to the bottom. At 862 it also hides the last grid line.
    g.fillRect (30.0f, 4.0f, w - 60.0f, 1.0f);
    g.setGradientFill (juce::ColourGradient (colour (0xFF1A2033), 0.0f, 862.0f, colour (0xFF05070C), 0.0f, h, false));
    g.fillRect (31.0f, 862.0f, w - 62.0f, h - 862.0f);
    g.setColour (colour (chrome, 0.5f));
    g.fillRect (31.0f, 862.0f, w - 62.0f, 1.0f);
    g.setFont (makeFont (11.0f, true));
    g.setColour (colour (0xFF7C86A8));
    g.drawText ("VELMIRA   /   QUORVEL ONE-SAMPLE CABINET   /   40 VOICES   /   VAULT INSIDE",
                juce::Rectangle<float> (31.0f, 866.0f, w - 62.0f, 24.0f), juce::Justification::centred, false);
}

void drawMarquee (juce::Graphics& g)
{
    // This spans x 46 to 368 and y 16 to 142, and the lettering, sun and glow below are all placed
    // relative to it.
    const juce::Rectangle<float> marquee (46.0f, 16.0f, 322.0f, 126.0f);

    g.setColour (colour (0xFF000000, 0.6f));
    g.fillRoundedRectangle (marquee.expanded (6.0f).translated (0.0f, 3.0f), 16.0f);
    g.setGradientFill (juce::ColourGradient (colour (0xFF2A0F3A), marquee.getX(), marquee.getY(), colour (0xFF07162A),
                                             marquee.getRight(), marquee.getBottom(), false));
    g.fillRoundedRectangle (marquee, 12.0f);

    // Sun bands behind the name.
    const auto sun = juce::Rectangle<float> (0.0f, 0.0f, 150.0f, 150.0f)
                         .withCentre ({ marquee.getCentreX(), marquee.getY() + 86.0f });
    {
        // The sun is 150 across and centred at y 102, so its lower part would hang out to y 177,
        // below the marquee's edge at 142. The clip cuts it off, and the saved state lifts the
        // clip again at the end of the block; otherwise the glow around the marquee would be cut
        // as well.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (marquee.reduced (3.0f).toNearestInt());
        // The gradient ends at the sun's centre, so the lower half keeps the pink end colour.
        g.setGradientFill (juce::ColourGradient (colour (colours::amber, 0.55f), sun.getCentreX(), sun.getY(),
                                                 colour (colours::pink, 0.35f), sun.getCentreX(), sun.getCentreY(), false));
        g.fillEllipse (sun);
        for (int i = 0; i < 6; ++i)
        {
            // The bands start every 9 units from y 72 and thicken from 2 to 6, which narrows the
            // strips of sun between them from 7 to 3.
            const float y = sun.getCentreY() - 30.0f + (float) i * 9.0f;
            g.setColour (colour (0xFF140B26));
            g.fillRect (sun.getX(), y, sun.getWidth(), 2.0f + (float) i * 0.8f);
        }
    }

    // The glow and the name follow the sun so that its dark bands do not cross them.
    glow (g, marquee, 12.0f, colours::pink, 0.9f);
    glowText (g, "QUORVEL", marquee.withTrimmedTop (14.0f).withHeight (70.0f), 58.0f, colours::cyan);
    g.setFont (makeFont (13.0f, true));
    g.setColour (colour (colours::amber));
    g.drawText ("ONE TOKEN  /  ANY NOTE", marquee.withTrimmedTop (86.0f).withHeight (22.0f),
                juce::Justification::centred, false);
}

void drawBadge (juce::Graphics& g)
{
    // The maker's badge under the version label.
    const juce::Rectangle<float> badge (1222.0f, 64.0f, 158.0f, 64.0f);
    g.setColour (colour (0xFF000000, 0.5f));
    g.fillRoundedRectangle (badge, 8.0f);
    glow (g, badge, 8.0f, colours::cyan, 0.5f);
    g.setFont (makeFont (18.0f, true));
    g.setColour (colour (0xFFE8ECF8));
    // The two text areas overlap by 6 units, but the text is centred in height in both: the name
    // sits around y 89 and the line below it around y 111.
    g.drawText ("VELMIRA", badge.withHeight (38.0f).translated (0.0f, 6.0f), juce::Justification::centred, false);
    g.setFont (makeFont (10.0f, true));
    g.setColour (colour (colours::amber));
    g.drawText ("ARCADE AUDIO WORKS", badge.withTrimmedTop (38.0f).withHeight (18.0f), juce::Justification::centred, false);

    for (const float x : { 1228.0f, 1368.0f })
    {
        // A small lamp: a faint disc of radius 6 with a bright core of radius 2.5, both centred at
        // y 141, below the badge's lower edge at 128.
        g.setColour (colour (colours::pink, 0.25f));
        g.fillEllipse (x - 6.0f, 141.0f - 6.0f, 12.0f, 12.0f);
        g.setColour (colour (colours::pink));
        g.fillEllipse (x - 2.5f, 141.0f - 2.5f, 5.0f, 5.0f);
    }
}

void drawFrames (juce::Graphics& g)
{
    frame (g, area (design::libraryPanel), 12.0f, 8.0f, colours::amber);

    // One console holds the screen, the row of fields under it and their captions.
    const auto& editRow = design::panels[3].bounds;
    // The height runs from 14 above the waveform to 18 below the row of fields. With the waveform
    // at y 200 and the row ending at 500, the console starts at 186, is 500 + 18 - 200 + 14 = 332
    // high and ends at 518. Those 18 units hold the captions that drawTitles() writes there.
    const juce::Rectangle<float> console ((float) editRow.x - 6.0f, (float) design::waveform.y - 14.0f,
                                          (float) editRow.w + 12.0f,
                                          (float) (editRow.y + editRow.h + 18 - design::waveform.y + 14));
    frame (g, console, 5.0f, 18.0f, colours::cyan);
    g.setColour (colour (colours::cyan, 0.18f));
    g.drawRoundedRectangle (area (design::waveform).expanded (4.0f), 28.0f, 3.0f);

    // Panels are picked by their place in design::panels, here and in drawTitles(). Index 3 is the
    // row of fields, framed above as part of the console. Reordering that table would move frames
    // and titles to the wrong groups without an error.
    frame (g, area (design::panels[0].bounds), 5.0f, 8.0f, colours::cyan);
    frame (g, area (design::panels[1].bounds), 4.0f, 7.0f, colours::amber);
    frame (g, area (design::panels[2].bounds), 4.0f, 4.0f, colours::amber);
    for (size_t i = 4; i < 7; ++i)
        frame (g, area (design::panels[i].bounds), 3.0f, 5.0f, colours::amber);
}

void drawTitles (juce::Graphics& g)
{
    // The gap is measured from the panel's own bounds, not from its frame, so it has to be larger
    // than the frame's margin: 6 against 3 or 4 for the titled panels. With a gap of 6 and a
    // height of 18, a title above covers the space from 24 to 6 units over the panel.
    const auto above = [] (const design::Rect& r, float gap, float height) {
        return juce::Rectangle<float> ((float) r.x, (float) r.y - gap - height, (float) r.w, height);
    };
    const auto below = [] (const design::Rect& r, float gap, float height) {
        return juce::Rectangle<float> ((float) r.x, (float) (r.y + r.h) + gap, (float) r.w, height);
    };

    title (g, "ENVELOPE", above (design::panels[4].bounds, 6.0f, 18.0f));
    title (g, "GLIDE  /  VOICES  /  DROP", above (design::panels[5].bounds, 6.0f, 18.0f));
    title (g, "TUNING  /  OUTPUT", above (design::panels[6].bounds, 6.0f, 18.0f));
    title (g, "GAME MODE", below (design::panels[1].bounds, 6.0f, 16.0f), 13.0f);

    // Captions under the row of fields below the screen.
    const struct
    {
        // Positions come from the controls' own layout, so captions follow when a control moves
        // sideways. A fade caption spans the slider and its curve box, which assumes that the
        // curve lies to the right: a slider at 300 and a curve at 360 that is 40 wide give 360 +
        // 40 - 300 = 100.
        const char* text;
        int x, w;
    } fields[] = {
        { "ROOT NOTE", design::rootNoteSlider.x, design::rootNoteSlider.w },
        { "SOURCE", design::rootSourceLabel.x, design::rootSourceLabel.w },
        { "FADE IN", design::fadeInSlider.x, design::fadeInCurve.x + design::fadeInCurve.w - design::fadeInSlider.x },
        { "FADE OUT", design::fadeOutSlider.x, design::fadeOutCurve.x + design::fadeOutCurve.w - design::fadeOutSlider.x },
        { "METADATA", design::saveMeta.x, design::saveMeta.w },
        { "SUSTAIN", design::loop.x, design::loop.w },
        { "PLAYBACK", design::reverse.x, design::reverse.w },
    };
    // Starting 4 below the row and 14 high, the captions end 18 below it, exactly where the
    // console's inner area ends.
    const float captionY = (float) (design::panels[3].bounds.y + design::panels[3].bounds.h) + 4.0f;
    g.setFont (makeFont (10.5f, true));
    for (const auto& field : fields)
    {
        g.setColour (colour (colours::amber, 0.85f));
        g.drawText (field.text, juce::Rectangle<float> ((float) field.x, captionY, (float) field.w, 14.0f),
                    juce::Justification::centred, false);
    }
}

void drawTokenPlate (juce::Graphics& g)
{
    const auto button = area (design::tokenSlot);
    // The plate follows the button sideways, but its height and top are fixed, from y 238 to 598.
    // The two lines of text under the button do follow its bottom edge. So the button has to start
    // below the slit's dark surround, which ends at y 374, and end by y 474 if the second line is
    // to clear the coin return at 516.
    const juce::Rectangle<float> plate (button.getX() - 18.0f, 238.0f, button.getWidth() + 36.0f, 360.0f);

    g.setColour (colour (0xFF000000, 0.55f));
    g.fillRoundedRectangle (plate.translated (0.0f, 4.0f), 14.0f);
    g.setGradientFill (juce::ColourGradient (colour (0xFF3A3F52), plate.getX(), plate.getY(), colour (0xFF14161F),
                                             plate.getRight(), plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 14.0f);
    g.setColour (colour (chrome, 0.8f));
    g.drawRoundedRectangle (plate.reduced (1.5f), 13.0f, 1.5f);

    // Screw heads in the corners.
    for (const auto& p :
         { plate.getTopLeft() + juce::Point<float> (14, 14), plate.getTopRight() + juce::Point<float> (-14, 14),
           plate.getBottomLeft() + juce::Point<float> (14, -14), plate.getBottomRight() + juce::Point<float> (-14, -14) })
    {
        // The screw centres lie 14 units in from both edges, hence the changing signs in the list.
        g.setColour (colour (0xFF9EA3B5));
        g.fillEllipse (p.x - 4.0f, p.y - 4.0f, 8.0f, 8.0f);
        g.setColour (colour (0xFF2A2D38));
        g.drawLine (p.x - 3.0f, p.y, p.x + 3.0f, p.y, 1.2f);
    }

    title (g, "TOKEN SLOT",
           juce::Rectangle<float> (plate.getX() + 8.0f, plate.getY() + 24.0f, plate.getWidth() - 16.0f, 18.0f));

    // The lit coin slit.
    const juce::Rectangle<float> slit (plate.getCentreX() - 7.0f, plate.getY() + 58.0f, 14.0f, 70.0f);
    // Three layers make the slit: a black mouth of 34 x 86, a cyan bar of 6 x 66 and a black core
    // of 3 x 62. What stays lit is a cyan rim 1.5 wide at the sides and 2 at the ends.
    g.setColour (colour (0xFF000000));
    g.fillRoundedRectangle (slit.expanded (10.0f, 8.0f), 8.0f);
    glow (g, slit.expanded (10.0f, 8.0f), 8.0f, colours::cyan, 0.6f);
    g.setColour (colour (colours::cyan, 0.85f));
    g.fillRoundedRectangle (slit.reduced (4.0f, 2.0f), 3.0f);
    g.setColour (colour (0xFF000000));
    g.fillRoundedRectangle (slit.reduced (5.5f, 4.0f), 2.0f);

    g.setFont (makeFont (10.0f, true));
    g.setColour (colour (0xFFBFC6DA));
    g.drawText ("1 TOKEN = 1 SAMPLE",
                juce::Rectangle<float> (plate.getX(), button.getBottom() + 12.0f, plate.getWidth(), 14.0f),
                juce::Justification::centred, false);
    g.drawText ("DROP A FILE ANYWHERE",
                juce::Rectangle<float> (plate.getX(), button.getBottom() + 28.0f, plate.getWidth(), 14.0f),
                juce::Justification::centred, false);

    // The coin return.
    const juce::Rectangle<float> coinReturn (plate.getCentreX() - 30.0f, plate.getBottom() - 82.0f, 60.0f, 44.0f);
    // The opening covers y 516 to 560, and its label fits between that and the plate's end at 598.
    g.setColour (colour (0xFF05060A));
    g.fillRoundedRectangle (coinReturn, 6.0f);
    g.setColour (colour (chrome, 0.7f));
    g.drawRoundedRectangle (coinReturn, 6.0f, 1.2f);
    g.setFont (makeFont (9.0f, true));
    g.setColour (colour (colours::amber, 0.8f));
    g.drawText ("RETURN", coinReturn.withY (coinReturn.getBottom() + 3.0f).withHeight (12.0f),
                juce::Justification::centred, false);
}

// --- The drawer's tray ---------------------------------------------------------------------

void drawDrawerTray (juce::Graphics& g)
{
    // The tray is the difference between the open and closed heights, rows 895 to 1106, so it
    // follows both design values.
    const float w = (float) design::width;
    const float top = (float) design::closedHeight;
    const float h = (float) (design::openHeight - design::closedHeight);

    g.setGradientFill (juce::ColourGradient (colour (0xFF0C0F18), 0.0f, top, colour (0xFF05070B), 0.0f, top + h, false));
    g.fillRect (0.0f, top, w, h);

    // The cabinet's lip casts a shadow into the tray.
    g.setGradientFill (juce::ColourGradient (colour (0xFF000000, 0.8f), 0.0f, top, colour (0xFF000000, 0.0f), 0.0f,
                                             top + 18.0f, false));
    g.fillRect (0.0f, top, w, 18.0f);

    // Runners either side and the tray's front lip.
    for (const float x : { 6.0f, w - 18.0f })
    {
        // The runners leave 6 units free at either side of the picture (6 to 18 and 1403 to 1415).
        // They stop 16 above the bottom, which leaves 6 units between them and the 10 high front
        // lip.
        g.setColour (colour (0xFF1C2231));
        g.fillRoundedRectangle (x, top + 8.0f, 12.0f, h - 24.0f, 4.0f);
        g.setColour (colour (chrome, 0.35f));
        g.drawRoundedRectangle (x, top + 8.0f, 12.0f, h - 24.0f, 4.0f, 1.0f);
    }
    g.setColour (colour (0xFF161B28));
    g.fillRect (0.0f, top + h - 10.0f, w, 10.0f);
    g.setColour (colour (colours::amber, 0.5f));
    g.fillRect (0.0f, top + h - 10.0f, w, 1.0f);
}

// Later steps paint over earlier ones. The body has to come first because its fill is opaque, and
// the frames come before the titles because they darken their insides. The tray is last and
// opaque, so it covers whatever the cabinet's drawing spills past row 894.
juce::Image drawCabinet()
{
    juce::Image image (juce::Image::ARGB, design::width, design::openHeight, true);
    juce::Graphics g (image);

    drawBody (g);
    drawFrames (g);
    drawMarquee (g);
    drawBadge (g);
    drawTitles (g);
    drawTokenPlate (g);
    drawDrawerTray (g);
    return image;
}
} // namespace

// Returns 2 for a wrong argument count, 1 when the picture could not be written and 0 on success,
// so a build step can tell them apart.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: cabinet-art <file.png>\n";
        return 2;
    }

    // JUCE has to be up before the fonts are used and stay up until the image is gone, so this is
    // declared ahead of both.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto image = drawCabinet();

    // FileOutputStream opens an existing file at its end, so without this the new PNG would be
    // appended to the old one.
    target.deleteFile();
    juce::FileOutputStream stream (target);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "Could not write " << target.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "Wrote " << target.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
