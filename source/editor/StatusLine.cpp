#include "editor/StatusLine.h"

#include <cmath>
#include <optional>

namespace qv
{
namespace
{
struct Split
{
    juce::String first, second;
    float widest = 0.0f;
    bool afterSlash = false;
};

Split splitAt (const juce::String& text, int blank, const juce::Font& font)
{
    Split split { text.substring (0, blank).trimEnd(), text.substring (blank + 1).trimStart() };
    split.widest = juce::jmax (font.getStringWidthFloat (split.first), font.getStringWidthFloat (split.second));
    split.afterSlash = split.first.endsWith (" /");
    return split;
}

/** Fitting beats not fitting, a break after " / " beats one elsewhere, then the narrower wins. */
bool isBetter (const Split& candidate, const Split& best, float width)
{
    const bool fits = candidate.widest <= width, bestFits = best.widest <= width;
    if (fits != bestFits)
        return fits;
    if (fits && candidate.afterSlash != best.afterSlash)
        return candidate.afterSlash;
    return candidate.widest < best.widest;
}
} // namespace

juce::StringArray StatusLine::breakIntoLines (const juce::String& text, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat (text) <= width)
        return { text };

    std::optional<Split> best;
    for (int blank = text.indexOfChar (' '); blank > 0; blank = text.indexOfChar (blank + 1, ' '))
    {
        const auto candidate = splitAt (text, blank, font);
        if (candidate.first.isNotEmpty() && candidate.second.isNotEmpty() && (! best || isBetter (candidate, *best, width)))
            best = candidate;
    }

    if (! best)
        return { text };
    return { best->first, best->second };
}

juce::Rectangle<int> StatusLine::placeIn (juce::Rectangle<int> band, int maxWidth) const
{
    const auto font = getFont();
    const auto lines = breakIntoLines (getText(), font, (float) maxWidth);

    float widest = 0.0f;
    for (const auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidthFloat (line));

    const int width = juce::jmin (maxWidth, (int) std::ceil (widest) + 1);
    const int height = lines.size() > 1 ? band.getHeight() : rowHeight;
    return { band.getRight() - width, band.getY(), width, height };
}

juce::StringArray StatusLine::getLines() const
{
    return breakIntoLines (getText(), getFont(), (float) getWidth());
}

int StatusLine::getFirstLineLeft() const
{
    const auto first = getLines()[0];
    const int width = juce::jmin (getWidth(), (int) std::ceil (getFont().getStringWidthFloat (first)));
    return getRight() - width;
}

void StatusLine::paint (juce::Graphics& g)
{
    const auto lines = getLines();
    const int lineHeight = lines.size() > 1 ? getHeight() / lines.size() : getHeight();

    g.setColour (findColour (textColourId));
    g.setFont (getFont());
    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], 0, i * lineHeight, getWidth(), lineHeight, juce::Justification::centredRight, true);
}
} // namespace qv
