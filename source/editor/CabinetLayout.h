#pragma once

// The cabinet's design canvas: every child has a fixed rectangle on it, in units of the artwork's
// pixels, and the canvas is scaled as a whole to the window. The artwork's generator draws its
// frames around these rectangles, so this header stands alone: it knows no editor, no processor.
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <initializer_list>

namespace qv::design
{
inline constexpr int width = 1421;
inline constexpr int closedHeight = 895;
inline constexpr int openHeight = 1107;

struct Rect
{
    int x, y, w, h;

    juce::Rectangle<int> toRectangle() const noexcept { return { x, y, w, h }; }
    /** The rectangle in the coordinates of a region that holds it. */
    juce::Rectangle<int> within (const Rect& region) const noexcept { return { x - region.x, y - region.y, w, h }; }
};

/** The smallest rectangle holding all of these. */
constexpr Rect enclosing (std::initializer_list<Rect> rects)
{
    int left = rects.begin()->x, top = rects.begin()->y, right = left, bottom = top;
    for (const auto& r : rects)
    {
        left = r.x < left ? r.x : left;
        top = r.y < top ? r.y : top;
        right = r.x + r.w > right ? r.x + r.w : right;
        bottom = r.y + r.h > bottom ? r.y + r.h : bottom;
    }
    return { left, top, right - left, bottom - top };
}

// On the canvas.
inline constexpr Rect versionLabel { 1262, 18, 100, 24 };
inline constexpr Rect libraryPanel { 70, 166, 311, 468 };
inline constexpr Rect waveform { 449, 176, 710, 367 };
inline constexpr Rect tokenSlot { 1207, 390, 130, 42 };
inline constexpr Rect drawerToggle { 1190, 811, 145, 38 };
inline constexpr Rect gruskDrawer { 24, 895, 1373, 200 };

// The preset bar above the screen.
inline constexpr Rect prevPreset { 404, 48, 55, 43 };
inline constexpr Rect prizeLabel { 470, 43, 300, 50 };
inline constexpr Rect nextPreset { 783, 48, 55, 43 };
inline constexpr Rect savePreset { 849, 48, 82, 43 };
inline constexpr Rect presetBar = enclosing ({ prevPreset, prizeLabel, nextPreset, savePreset });

// The texts over the screen: they lie on it.
inline constexpr Rect screenTexts = waveform;
inline constexpr Rect voicesLabel { 940, 511, 200, 22 };

// The edit row under the screen.
inline constexpr Rect rootNoteSlider { 438, 551, 96, 30 };
inline constexpr Rect rootSourceLabel { 536, 551, 96, 30 };
inline constexpr Rect fadeInSlider { 634, 551, 64, 30 };
inline constexpr Rect fadeInCurve { 700, 551, 70, 30 };
inline constexpr Rect fadeOutSlider { 772, 551, 64, 30 };
inline constexpr Rect fadeOutCurve { 838, 551, 70, 30 };
inline constexpr Rect saveMeta { 910, 551, 84, 30 };
inline constexpr Rect loop { 996, 551, 72, 30 };
inline constexpr Rect reverse { 1070, 551, 62, 30 };
inline constexpr Rect editRow = enclosing ({ rootNoteSlider, rootSourceLabel, fadeInSlider, fadeInCurve, fadeOutSlider,
                                             fadeOutCurve, saveMeta, loop, reverse });

// The knob rows and the switches of the cabinet.
inline constexpr Rect attackKnob { 91, 681, 76, 112 };
inline constexpr Rect decayKnob { 184, 681, 76, 112 };
inline constexpr Rect sustainKnob { 277, 681, 76, 112 };
inline constexpr Rect releaseKnob { 370, 681, 76, 112 };
inline constexpr Rect glideTimeKnob { 501, 681, 72, 112 };
inline constexpr Rect voicesKnob { 594, 681, 72, 112 };
inline constexpr Rect velSensKnob { 687, 681, 72, 112 };
inline constexpr Rect dropSemisKnob { 780, 681, 72, 112 };
inline constexpr Rect dropTimeKnob { 873, 681, 72, 112 };
inline constexpr Rect tuneCoarseKnob { 966, 681, 76, 112 };
inline constexpr Rect tuneFineKnob { 1059, 681, 76, 112 };
inline constexpr Rect pbRangeKnob { 1152, 681, 76, 112 };
inline constexpr Rect outputGainKnob { 1245, 681, 76, 112 };
inline constexpr Rect glideModeSwitch { 497, 801, 205, 50 };
inline constexpr Rect voiceModeSwitch { 707, 801, 126, 50 };
inline constexpr Rect trigModeSwitch { 970, 29, 226, 48 };
inline constexpr Rect pitchModeSwitch { 970, 79, 226, 48 };
inline constexpr Rect dropOnSwitch { 838, 801, 120, 50 };

// In the drawer, relative to it.
inline constexpr Rect locateFile { 26, 63, 220, 31 };
inline constexpr Rect locateFolder { 26, 100, 220, 31 };
inline constexpr Rect searchLibrary { 26, 137, 220, 31 };
inline constexpr Rect driveKnob { 285, 44, 88, 130 };
inline constexpr Rect lofiBitsKnob { 408, 44, 88, 130 };
inline constexpr Rect lofiRateKnob { 531, 44, 88, 130 };
inline constexpr Rect lofiMixKnob { 654, 44, 88, 130 };
inline constexpr Rect coreMedallion { 779, 65, 96, 96 };
inline constexpr Rect filterHPKnob { 884, 44, 88, 130 };
inline constexpr Rect filterLPKnob { 1007, 44, 88, 130 };
inline constexpr Rect lofiOnSwitch { 1138, 43, 205, 58 };
inline constexpr Rect lofiHardBitsSwitch { 1138, 110, 205, 58 };

/** An opaque panel the editor paints over the artwork, behind a group of controls. */
struct PanelSpec
{
    juce::uint32 colour;
    Rect bounds;
    float cornerSize;
};

inline constexpr std::array<PanelSpec, 7> panels { {
    { 0xFF031827, { 385, 36, 570, 66 }, 8.0f },   // the prize counter
    { 0xFF070C12, { 964, 22, 241, 111 }, 7.0f },  // the trigger and pitch switches
    { 0xFF070C12, { 1248, 17, 111, 30 }, 4.0f },  // the version label
    { 0xFF070C12, { 426, 543, 744, 88 }, 5.0f },  // the edit row below the screen
    { 0xFF070C12, { 78, 678, 382, 177 }, 5.0f },  // the envelope knobs
    { 0xFF070C12, { 490, 678, 458, 177 }, 5.0f }, // glide, voices, velocity, drop and three switches
    { 0xFF070C12, { 955, 678, 381, 177 }, 5.0f }, // tuning, pitch bend and output
} };
} // namespace qv::design
