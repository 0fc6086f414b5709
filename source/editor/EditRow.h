#pragma once

#include "editor/StatusLines.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace qv
{
class QuorvelProcessor;

/** The row of fields under the screen, each editing the loaded sample: the root note with where it
    came from, the fade lengths and curves, "SAVE META", "LOOP" and "REV". The fields are enabled
    only while a sample is loaded. Clicks between them reach nothing. */
class EditRow : public juce::Component
{
public:
    static constexpr const char* metadataSaved = "METADATA SAVED";
    static constexpr const char* loopUpdated = "LOOP UPDATED";
    static constexpr const char* forward = "FORWARD";
    static constexpr const char* reversed = "REVERSED";

    enum class Fade
    {
        in,
        out
    };

    // What the fields do to the processor, so that they run without a window; a field with a
    // message returns its status text.
    /** The root-note field's text for a slider value: the note's name and its number, "C3 60". */
    static juce::String rootNoteText (double value);
    /** The note a typed root-note text names: a number ("62"), a name ("C3", "F#-1", "bb2") or
        both ("C3 62", where the number counts, being exact); nothing when it names no note in 0..127. */
    static std::optional<int> parseRootNote (const juce::String& text);
    /** The root-note slider's value as a manual root note. */
    static void setRootNote (QuorvelProcessor& processor, double sliderValue);
    /** A fade slider's value as the fade's length, keeping its curve. */
    static void setFadeLength (QuorvelProcessor& processor, Fade fade, double ms);
    /** The fade's next curve of five, keeping its length. */
    static void stepFadeCurve (QuorvelProcessor& processor, Fade fade);
    /** Stores the sample's edits in the library; a library file that could not be written says why. */
    static status::Line saveMetadata (QuorvelProcessor& processor);
    /** Switches the sustain loop over. */
    static status::Line toggleLoop (QuorvelProcessor& processor);
    /** Flips "reverseOn" in one gesture; nothing without the parameter. */
    static std::optional<status::Line> flipReverse (QuorvelProcessor& processor);

    /** A fade's length or curve changed: the screen is to show it. */
    std::function<void()> onFadeChanged;
    /** "SAVE META" stored the sample's edits: the library's list is to show them. */
    std::function<void()> onMetadataSaved;

    EditRow (QuorvelProcessor& processor, StatusLines& statusLines);

    void resized() override;

    /** The refresh's part: every field shows the processor's sample, enabled while one is loaded. */
    void show (const ProcessorSnapshot& view);
    /** The root note's source, which changes by hand (the field, "SAVE META") without a refresh. */
    void showRootSource (const ProcessorSnapshot& view);
    /** "REV" lit while "reverseOn" is on, whoever set it. */
    void showReverse();

    /** The fields the refresh mirrors. */
    struct Fields
    {
        juce::Slider& rootNote;
        juce::Label& rootSource;
        juce::Slider& fadeIn;
        juce::Slider& fadeOut;
        juce::TextButton& fadeInCurve;
        juce::TextButton& fadeOutCurve;
        juce::TextButton& saveMeta;
        juce::TextButton& loop;
        juce::TextButton& reverse;
    };
    Fields getFields() noexcept;

private:
    void setupSlider (juce::Slider& slider, double maximum, const juce::String& suffix);
    void installHandlers();
    void showFadeCurves (const ProcessorSnapshot& view);
    void changeFade (Fade fade, double ms);
    void nextFadeCurve (Fade fade);
    void saveMetadataAndSay();

    QuorvelProcessor& processor;
    StatusLines& statusLines;
    juce::Slider rootNoteSlider;
    juce::Label rootSourceLabel;
    juce::Slider fadeInSlider, fadeOutSlider;
    juce::TextButton fadeInCurveButton { "LINEAR" };
    juce::TextButton fadeOutCurveButton { "LINEAR" };
    juce::TextButton saveMetaButton { "SAVE META" };
    juce::TextButton loopButton { "LOOP" };
    juce::TextButton reverseButton { "REV" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditRow)
};
} // namespace qv
