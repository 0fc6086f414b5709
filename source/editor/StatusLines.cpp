#include "editor/StatusLines.h"

#include "editor/CabinetLayout.h"
#include "editor/look/CabinetStyle.h"
#include "editor/waveform/WaveformPainter.h"

#include <cmath>
#include <optional>

namespace qv
{
namespace
{
// The information line keeps at least the start of the sample's name beside the longest statusLabel.
constexpr int minimumInfoWidth = 120;
constexpr int screenTextGap = 10;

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

// --- The status label --------------------------------------------------------------------------

juce::StringArray StatusLines::StatusLabel::breakIntoLines (const juce::String& text, const juce::Font& font, float width)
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

juce::Rectangle<int> StatusLines::StatusLabel::placeIn (juce::Rectangle<int> band, int maxWidth) const
{
    const auto labelFont = getFont();
    const auto lines = breakIntoLines (getText(), labelFont, (float) maxWidth);

    float widest = 0.0f;
    for (const auto& line : lines)
        widest = juce::jmax (widest, labelFont.getStringWidthFloat (line));

    const int width = juce::jmin (maxWidth, (int) std::ceil (widest) + 1);
    const int height = lines.size() > 1 ? band.getHeight() : rowHeight;
    return { band.getRight() - width, band.getY(), width, height };
}

juce::StringArray StatusLines::StatusLabel::getLines() const
{
    return breakIntoLines (getText(), getFont(), (float) getWidth());
}

int StatusLines::StatusLabel::getFirstLineLeft() const
{
    const auto first = getLines()[0];
    const int width = juce::jmin (getWidth(), (int) std::ceil (getFont().getStringWidthFloat (first)));
    return getRight() - width;
}

void StatusLines::StatusLabel::paint (juce::Graphics& g)
{
    const auto lines = getLines();
    const int lineHeight = lines.size() > 1 ? getHeight() / lines.size() : getHeight();

    g.setColour (findColour (textColourId));
    g.setFont (getFont());
    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], 0, i * lineHeight, getWidth(), lineHeight, juce::Justification::centredRight, true);
}

// --- The lines over the screen -----------------------------------------------------------------

StatusLines::StatusLines()
{
    setInterceptsMouseClicks (false, false);

    setupCabinetLabel (*this, statusLabel, status::insertSample, 12.0f, true);
    setupCabinetLabel (*this, infoLabel, {}, 12.0f, false);
    setupCabinetLabel (*this, voicesLabel, {}, 12.0f, true);

    // Cut with an ellipsis rather than squeezed: the status line stands right beside it.
    infoLabel.setMinimumHorizontalScale (1.0f);
    voicesLabel.setJustificationType (juce::Justification::centredRight);
}

void StatusLines::resized()
{
    voicesLabel.setBounds (design::voicesLabel.within (design::screenTexts));
    layOutTopBand();
}

void StatusLines::layOutTopBand()
{
    const auto band = crtFreeTopBand (getWidth(), getHeight());
    statusLabel.setBounds (statusLabel.placeIn (band, band.getWidth() - minimumInfoWidth - screenTextGap));

    // A second line of the status lies below the information line's row.
    const int infoRight = statusLabel.getFirstLineLeft() - screenTextGap;
    infoLabel.setBounds (band.getX(), band.getY(), juce::jmax (0, infoRight - band.getX()), StatusLabel::rowHeight);
}

void StatusLines::write (const juce::String& text, bool isError)
{
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (isError ? colours::orangeRed : colours::cyan));
    if (text == statusLabel.getText())
        return;

    statusLabel.setText (text, juce::dontSendNotification);
    layOutTopBand();
}

void StatusLines::report (const status::Line& line)
{
    if (refreshControls != nullptr)
        refreshControls();
    write (line);
}

void StatusLines::showAtRest (SampleState state)
{
    if (! dragHover && ! poweringOn)
        write (status::forSampleState (state));
}

void StatusLines::setDragHover (bool hovering)
{
    dragHover = hovering;
    if (hovering)
        write (status::tokenAccepted, false);
}

void StatusLines::startPowerOn()
{
    poweringOn = true;
    write (status::clunk, false);
}

void StatusLines::showPowerOn (bool warmingUp)
{
    poweringOn = warmingUp;
    write (warmingUp ? status::poweringOn : status::readyPlayerOne, false);
}

void StatusLines::showLines (const ProcessorSnapshot& view, int voicesParameter)
{
    voicesLabel.setText (status::voicesLine (view.activeVoices, voicesParameter, view.lastNote),
                         juce::dontSendNotification);
    infoLabel.setText (status::infoLine (view), juce::dontSendNotification);
}
} // namespace qv
