#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qv
{
/** The editor's one way to make a font: the default typeface at a height in design units, bold or
    plain. JUCE 8 builds fonts from juce::FontOptions, JUCE 7 from a height and style flags; this is
    the only place that knows which. */
inline juce::Font makeFont (float height, bool bold)
{
    const int style = bold ? juce::Font::bold : juce::Font::plain;
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, style));
#else
    return juce::Font (height, style);
#endif
}
} // namespace qv
