#pragma once

#include "editor/EditorCommands.h"
#include "editor/FileChooserSlot.h"
#include "editor/HostKeys.h"
#include "editor/SessionDragText.h"
#include "editor/SessionDropCallbacks.h"
#include "editor/StatusLine.h"
#include "editor/StatusTexts.h"
#include "editor/look/ArcadeLookAndFeel.h"
#include "editor/panels/GruskDrawer.h"
#include "editor/panels/LibraryPanel.h"
#include "editor/widgets/CoreMedallion.h"
#include "editor/widgets/ParamKnob.h"
#include "editor/waveform/CrtWaveform.h"
#include "editor/widgets/SegmentSwitch.h"
#include "processor/Parameters.h"
#include "processor/QuorvelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <optional>
#include <utility>

// The cabinet's design canvas: every child has a fixed rectangle on it, in units of the artwork's
// pixels, and the canvas is scaled as a whole to the window.
namespace qv::design
{
inline constexpr int width = 1421;
inline constexpr int closedHeight = 895;
inline constexpr int openHeight = 1107;

struct Rect
{
    int x, y, w, h;

    juce::Rectangle<int> toRectangle() const noexcept { return { x, y, w, h }; }
};

// On the canvas.
inline constexpr Rect versionLabel { 1262, 18, 100, 24 };
inline constexpr Rect prevPreset { 404, 48, 55, 43 };
inline constexpr Rect prizeLabel { 470, 43, 300, 50 };
inline constexpr Rect nextPreset { 783, 48, 55, 43 };
inline constexpr Rect savePreset { 849, 48, 82, 43 };
inline constexpr Rect libraryPanel { 70, 166, 311, 468 };
inline constexpr Rect waveform { 449, 176, 710, 367 };
inline constexpr Rect voicesLabel { 940, 511, 200, 22 };
inline constexpr Rect tokenSlot { 1207, 390, 130, 42 };
inline constexpr Rect rootNoteSlider { 438, 551, 96, 30 };
inline constexpr Rect rootSourceLabel { 536, 551, 96, 30 };
inline constexpr Rect fadeInSlider { 634, 551, 64, 30 };
inline constexpr Rect fadeInCurve { 700, 551, 70, 30 };
inline constexpr Rect fadeOutSlider { 772, 551, 64, 30 };
inline constexpr Rect fadeOutCurve { 838, 551, 70, 30 };
inline constexpr Rect saveMeta { 910, 551, 84, 30 };
inline constexpr Rect loop { 996, 551, 72, 30 };
inline constexpr Rect reverse { 1070, 551, 62, 30 };
inline constexpr Rect drawerToggle { 1190, 811, 145, 38 };
inline constexpr Rect gruskDrawer { 24, 895, 1373, 200 };

// In the drawer, relative to it.
inline constexpr Rect locateFile { 26, 63, 220, 31 };
inline constexpr Rect locateFolder { 26, 100, 220, 31 };
inline constexpr Rect searchLibrary { 26, 137, 220, 31 };
inline constexpr Rect coreMedallion { 779, 65, 96, 96 };

enum class Parent
{
    cabinet,
    drawer
};

struct KnobSpec
{
    const char* paramID;
    const char* title;
    Parent parent;
    Rect bounds;
};

inline constexpr std::array<KnobSpec, 19> knobs { {
    { ParamIds::attack, "ATTACK", Parent::cabinet, { 91, 681, 76, 112 } },
    { ParamIds::decay, "DECAY", Parent::cabinet, { 184, 681, 76, 112 } },
    { ParamIds::sustain, "SUSTAIN", Parent::cabinet, { 277, 681, 76, 112 } },
    { ParamIds::release, "RELEASE", Parent::cabinet, { 370, 681, 76, 112 } },
    { ParamIds::glideTime, "GLIDE", Parent::cabinet, { 501, 681, 72, 112 } },
    { ParamIds::voices, "VOICES", Parent::cabinet, { 594, 681, 72, 112 } },
    { ParamIds::velSens, "VELOCITY", Parent::cabinet, { 687, 681, 72, 112 } },
    { ParamIds::dropSemis, "DROP", Parent::cabinet, { 780, 681, 72, 112 } },
    { ParamIds::dropTime, "TIME", Parent::cabinet, { 873, 681, 72, 112 } },
    { ParamIds::drive, "DRIVE", Parent::drawer, { 285, 44, 88, 130 } },
    { ParamIds::lofiBits, "BITS", Parent::drawer, { 408, 44, 88, 130 } },
    { ParamIds::lofiRate, "RATE", Parent::drawer, { 531, 44, 88, 130 } },
    { ParamIds::lofiMix, "GRUSK MIX", Parent::drawer, { 654, 44, 88, 130 } },
    { ParamIds::filterHP, "HIGH PASS", Parent::drawer, { 884, 44, 88, 130 } },
    { ParamIds::filterLP, "LOW PASS", Parent::drawer, { 1007, 44, 88, 130 } },
    { ParamIds::outputGain, "OUTPUT", Parent::cabinet, { 1245, 681, 76, 112 } },
    { ParamIds::tuneCoarse, "TUNE COARSE", Parent::cabinet, { 966, 681, 76, 112 } },
    { ParamIds::tuneFine, "TUNE FINE", Parent::cabinet, { 1059, 681, 76, 112 } },
    { ParamIds::pbRange, "PB RANGE", Parent::cabinet, { 1152, 681, 76, 112 } },
} };

struct SwitchSpec
{
    const char* paramID;
    std::array<const char*, 3> options; // unused places are null
    const char* title;
    Parent parent;
    Rect bounds;
};

inline constexpr std::array<SwitchSpec, 7> switches { {
    { ParamIds::glideMode, { "OFF", "LEGATO", "ALWAYS" }, "GLIDE MODE", Parent::cabinet, { 497, 801, 205, 50 } },
    { ParamIds::voiceMode, { "POLY", "MONO" }, "VOICE", Parent::cabinet, { 707, 801, 126, 50 } },
    { ParamIds::trigMode, { "GATE", "ONE-SHOT" }, "TRIGGER", Parent::cabinet, { 970, 29, 226, 48 } },
    { ParamIds::pitchMode, { "REPITCH", "STRETCH" }, "PITCH", Parent::cabinet, { 970, 79, 226, 48 } },
    { ParamIds::dropOn, { "OFF", "ON" }, "QUORVEL", Parent::cabinet, { 838, 801, 120, 50 } },
    { ParamIds::lofiOn, { "CLEAN", "9.31" }, "CHARACTER", Parent::drawer, { 1138, 43, 205, 58 } },
    { ParamIds::lofiHardBits, { "WARM", "HARD" }, "BITS MODE", Parent::drawer, { 1138, 110, 205, 58 } },
} };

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

namespace qv
{
class QuorvelProcessor;

/** The plug-in's window: the arcade cabinet, with every control at its fixed place on one design
    canvas that is scaled uniformly to the window, and the character module's drawer below it. It
    keeps no copy of the sound settings: its controls mirror the processor, and its timer follows
    the processor's sample, voices and Vault. Audio files dropped anywhere on it load. */
class QuorvelEditor : public juce::AudioProcessorEditor,
                      public juce::FileDragAndDropTarget,
                      private juce::Timer
{
public:
    static constexpr int tickMs = 33;
    static constexpr int minWidth = 700;
    static constexpr int minHeight = 447;
    static constexpr int maxWidth = 2100;
    static constexpr int maxHeight = 2214;
    static constexpr float minScale = 0.5f;
    static constexpr float maxScale = 1.5f;

    explicit QuorvelEditor (QuorvelProcessor& processor);
    ~QuorvelEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** Sizes the window from its width (or, before the first layout, from the stored scale) at the
        aspect of the current design height, and scales the canvas to it. */
    void applyScale();

    /** Opens or closes the drawer below the cabinet; the window grows or shrinks with it and the
        state remembers it. */
    void setGruskDrawerOpen (bool open);
    bool isGruskDrawerOpen() const noexcept { return drawer.open; }

    /** The design height: with the drawer open, the cabinet and the drawer. */
    int getDesignHeight() const noexcept { return drawer.open ? design::openHeight : design::closedHeight; }

    /** Replaces every file dialog of the window (tests answer with files of their own). */
    void setFileChooserLauncher (const FileChooserSlot::Launcher& launcher);

    juce::Component& getContent() noexcept { return content; }

    // Following the processor
    /** The status line's text, in the error colour or the normal one. */
    void setStatus (const juce::String& text, bool isError);
    /** Copies the processor's sample state, preset, root note, fades, curves, loop and reverse into
        the controls. The status line is left alone while a file drag hovers or the screen powers on. */
    void refreshFromProcessor();
    /** The curve buttons show the processor's fade curves. */
    void updateFadeCurveButtons();
    /** Loads an audio file as the new sample: the screen powers on, or the status line says why not. */
    juce::Result loadToken (const juce::File& file);
    /** One timer tick: Vault, sample watch, power-on, token slot, reverse, root-note source,
        drawer fade, voice and information lines, screen. */
    void tick();
    /** Steps through the presets by delta and says what it brought. */
    void browsePreset (int delta);

    /** Loads the sample a text from another program's session names (a path, a file URL or a
        library sample's name) and trims it to the event range the text gives; the status line
        says when nothing could be resolved. */
    void resolveSessionDragText (const juce::String& text);
    SessionDropCallbacks& getSessionDropCallbacks() noexcept { return *sessionDrop; }

    // The missing-file service
    /** Asks for the missing sample's replacement, then recovers from it. */
    void locateMissingFile();
    /** Asks for a folder, then recovers from the first file below it named like the missing one. */
    void locateMissingFolder();

    // juce::FileDragAndDropTarget: every drag is accepted; the drop picks the file.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The controls that mirror the processor. */
    struct MirrorControls
    {
        juce::Label& status;
        juce::Label& info;
        juce::Label& voices;
        juce::Label& rootSource;
        juce::Label& prize;
        juce::Slider& rootNote;
        juce::Slider& fadeIn;
        juce::Slider& fadeOut;
        juce::TextButton& fadeInCurve;
        juce::TextButton& fadeOutCurve;
        juce::TextButton& loop;
        juce::TextButton& reverse;
        juce::TextButton& saveMeta;
        juce::TextButton& tokenSlot;
    };

    MirrorControls getMirrorControls() noexcept;
    CrtWaveform& getWaveform() noexcept { return waveform; }
    bool isPoweringOn() const noexcept { return powerOn.active; }

private:
    using Knobs = std::array<ParamKnob, design::knobs.size()>;
    using Switches = std::array<SegmentSwitch, design::switches.size()>;

    struct Labels
    {
        juce::Label version;
        StatusLine status;
        juce::Label prize, info, voices, rootSource;
    };

    struct Buttons
    {
        juce::TextButton prevPreset { "<" };
        juce::TextButton nextPreset { ">" };
        juce::TextButton savePreset { "SAVE" };
        juce::TextButton tokenSlot { "INSERT TOKEN" };
        juce::TextButton saveMeta { "SAVE META" };
        juce::TextButton loop { "LOOP" };
        juce::TextButton drawerToggle { "SHOW GRUSK" };
        juce::TextButton fadeInCurve { "LINEAR" };
        juce::TextButton fadeOutCurve { "LINEAR" };
        juce::TextButton reverse { "REV" };
        juce::TextButton locateFile { "LOCATE FILE" };
        juce::TextButton locateFolder { "LOCATE FOLDER" };
        juce::TextButton searchLibrary { "SEARCH LIBRARY" };
    };

    /** One dialog per purpose: "SAVE" and "INSERT TOKEN" share one, the missing-sample service
        has its own. */
    struct Choosers
    {
        FileChooserSlot file, missingSample;
    };

    struct DrawerState
    {
        bool open = false;
        float alpha = 1.0f; // the drawer's opacity while it fades in
    };

    struct EditSliders
    {
        juce::Slider rootNote, fadeIn, fadeOut;
    };

    /** The screen's power-on after a new sample, and the lit token slot with it. */
    struct PowerOn
    {
        bool active = false;
        int tokenSlotFlashTicks = 0;
    };

    /** The sample the controls last showed: a change of either starts a refresh. */
    struct SampleWatch
    {
        SampleState state = SampleState::none;
        uint64_t generation = 0;
    };

    template <size_t... I>
    static Knobs makeKnobs (QuorvelProcessor& p, std::index_sequence<I...>)
    {
        return { { ParamKnob (p, design::knobs[I].paramID, design::knobs[I].title)... } };
    }

    template <size_t... I>
    static Switches makeSwitches (QuorvelProcessor& p, std::index_sequence<I...>)
    {
        return { { SegmentSwitch (p, design::switches[I].paramID, optionTexts (design::switches[I]),
                                  design::switches[I].title)... } };
    }

    static juce::StringArray optionTexts (const design::SwitchSpec& spec);

    void timerCallback() override;

    void installCommandHandlers();
    void showLine (const status::Line& line);
    void changeFade (commands::Fade fade, double ms);
    void stepFadeCurve (commands::Fade fade);
    void chooseAndSavePreset();
    void chooseAndInsertToken();
    void saveMetadata();

    std::unique_ptr<SessionDropCallbacks> makeSessionDropCallbacks();
    void applyEventRange (const session::EventPositions& positions);

    void setupMissingSampleService();
    void searchLibraryForMissing();
    void showRecovery (const std::optional<status::Line>& line);

    void showFadeCurves (const ProcessorSnapshot& view);
    void showRootSource (const ProcessorSnapshot& view);
    /** After a command of the window's own that may have replaced the sample (a load, a preset
        step, collecting): the controls show the processor, and the command's message stays. */
    void followOwnSampleChange();
    void startPowerOn();
    void watchSample (const ProcessorSnapshot& view);
    void runPowerOn();
    void flashTokenSlot();
    void showReverse();
    void fadeInDrawer();
    void showLines (const ProcessorSnapshot& view);
    bool isReverseOn() const;

    void setupLabels();
    void setupLabel (juce::Label& label, const juce::String& text, float fontHeight, bool bold);
    void setupSlider (juce::Slider& slider, double minimum, double maximum, double step, const juce::String& suffix);
    void styleButton (juce::TextButton& button);
    void addChildren();
    void setupSizing();
    juce::Component& parentFor (design::Parent parent) noexcept;
    void layOutChildren();
    /** The status line and the information line in the screen's top band: the status as wide as
        its text needs, the information line up to the status's first line. */
    void layOutScreenTexts();

    QuorvelProcessor& processor;
    ArcadeLookAndFeel lookAndFeel;
    juce::Image cabinetImage;
    juce::Component content;
    bool dragHover = false;
    Labels labels;
    Buttons buttons;
    LibraryPanel libraryPanel;
    CrtWaveform waveform;
    GruskDrawer gruskDrawer;
    CoreMedallion coreMedallion;
    DrawerState drawer;
    PowerOn powerOn;
    SampleWatch watch;
    Knobs knobs;
    Switches switches;
    EditSliders sliders;
    Choosers choosers;
    std::unique_ptr<SessionDropCallbacks> sessionDrop;
    HostKeys hostKeys { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelEditor)
};
} // namespace qv
