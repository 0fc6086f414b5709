#pragma once

#include <juce_graphics/juce_graphics.h>

/** The cabinet's palette: every colour the editor's own drawing uses more than once. */
namespace qv::colours
{
inline constexpr juce::uint32 background = 0xFF050912;
inline constexpr juce::uint32 cyan = 0xFF20E6FF;
inline constexpr juce::uint32 amber = 0xFFFFC928;
inline constexpr juce::uint32 orangeRed = 0xFFFF4500;
inline constexpr juce::uint32 pink = 0xFFFF4D9D;
inline constexpr juce::uint32 white = 0xFFFFFFFF;
inline constexpr juce::uint32 lightGrey = 0xFFD3D3D3;

/** The translucent dark face of a knob or a switch. */
inline constexpr juce::uint32 widgetFace = 0xF2080D13;
/** The opaque dark face of the panels the editor paints over the artwork. */
inline constexpr juce::uint32 panelFace = 0xFF070C12;
/** Behind the prize counter. */
inline constexpr juce::uint32 prizePanel = 0xFF031827;

inline constexpr juce::uint32 switchTitle = 0xFFBDEFFF;
inline constexpr juce::uint32 knobTitle = 0xFFD9F7FF;

/** A colour with its alpha byte replaced. */
inline juce::Colour withAlpha (juce::uint32 argb, juce::uint8 alpha)
{
    return juce::Colour (argb).withAlpha (alpha);
}

/** A colour with its alpha replaced by a fraction: 0 at or below 0, 255 at or above 1, else the
    fraction of 255 rounded to the nearest byte. */
inline juce::Colour withAlpha (juce::uint32 argb, float alpha)
{
    return juce::Colour (argb).withAlpha (alpha);
}
} // namespace qv::colours
