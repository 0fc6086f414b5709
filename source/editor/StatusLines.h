#pragma once

#include "editor/StatusTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qv
{
/** The texts written over the screen: the status line and the information line in the screen's
    free top band, the voices line at its foot. It lies over the screen and takes no clicks.

    The status line belongs to whoever writes it last, with three rules kept here:
    - a refresh shows the line at rest for the sample state, except while a file drag hovers or the
      screen powers on: their texts stay;
    - while the screen powers on, each tick writes the animation's text;
    - a command that changed what the controls show has them refreshed first and writes its message
      after, since the refresh rewrites the line (report). */
class StatusLines : public juce::Component
{
public:
    /** The status line's label: its text right-aligned on one line, or on two when one is too
        narrow for it, so that a message is read whole. Only a text too long for two lines is cut,
        with an ellipsis at the end. */
    class StatusLabel : public juce::Label
    {
    public:
        /** One line's box; two lines share the band's height. */
        static constexpr int rowHeight = 20;

        /** The lines a text takes within a width: the text itself when it fits; else two, broken
            after a " / " where both halves fit, else at the blank that balances the halves best. */
        static juce::StringArray breakIntoLines (const juce::String& text, const juce::Font& font, float width);

        /** Where the line goes in a band: at its top right, as wide as its text's lines when they
            may be at most maxWidth wide, one row high for one line and the band's height for two. */
        juce::Rectangle<int> placeIn (juce::Rectangle<int> band, int maxWidth) const;

        /** The lines as drawn at the current width. */
        juce::StringArray getLines() const;

        /** Where, in the parent, the first line's text begins: what lies left of it on the first
            row is free. */
        int getFirstLineLeft() const;

        void paint (juce::Graphics& g) override;
    };

    /** Brings the window's controls up to the processor, calling showAtRest on the way; the window
        installs it. */
    std::function<void()> refreshControls;

    StatusLines();

    void resized() override;

    /** The status line's text, in the error colour or the normal one. */
    void write (const juce::String& text, bool isError);
    void write (const status::Line& line) { write (line.text, line.isError); }

    /** A command's message after a refresh of the controls. */
    void report (const status::Line& line);

    /** The refresh's own line: the sample state's text at rest, unless a file drag hovers or the
        screen powers on. */
    void showAtRest (SampleState state);

    /** A file drag hovering over the window: its entry says the token is accepted. */
    void setDragHover (bool hovering);
    bool isDragHovering() const noexcept { return dragHover; }

    /** The screen powers on over a refresh that showed the new sample: "CLUNK / CRT POWERING ON",
        then one text a tick (showPowerOn) until the screen is on. */
    void startPowerOn();
    /** The animation's text for a tick: warming up, or on at last, which ends the animation. */
    void showPowerOn (bool warmingUp);
    bool isPoweringOn() const noexcept { return poweringOn; }

    /** The information and voices lines of a tick. */
    void showLines (const ProcessorSnapshot& view, int voicesParameter);

    StatusLabel& getStatusLabel() noexcept { return statusLabel; }
    juce::Label& getInfoLabel() noexcept { return infoLabel; }
    juce::Label& getVoicesLabel() noexcept { return voicesLabel; }

private:
    /** The status as wide as its text needs at the top band's right, the information line up to
        the status's first line. */
    void layOutTopBand();

    StatusLabel statusLabel;
    juce::Label infoLabel, voicesLabel;
    bool dragHover = false;
    bool poweringOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLines)
};
} // namespace qv
