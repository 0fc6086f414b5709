#pragma once

#include "editor/CabinetBackdrop.h"
#include "editor/CabinetLayout.h"
#include "editor/EditRow.h"
#include "editor/FileChooserSlot.h"
#include "editor/HostKeys.h"
#include "editor/PresetBar.h"
#include "editor/SessionDragText.h"
#include "editor/SessionDropCallbacks.h"
#include "editor/StatusLines.h"
#include "editor/look/ArcadeLookAndFeel.h"
#include "editor/panels/GruskDrawer.h"
#include "editor/panels/LibraryPanel.h"
#include "editor/waveform/CrtWaveform.h"
#include "editor/widgets/ControlTables.h"
#include "model/ParameterTable.h"
#include "processor/ProcessorSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace qv
{
class QuorvelProcessor;

/** The plug-in's window: the arcade cabinet, with every control at its fixed place on one design
    canvas that is scaled uniformly to the window, and the character module's drawer below it. It
    keeps no copy of the sound settings: its controls mirror the processor, and its timer follows
    the processor's sample, voices and Vault. Audio files dropped anywhere on it load.

    The window itself scales the canvas, takes the drops, runs the tick and loads samples; the
    regions of the cabinet are components of their own: the preset bar, the texts over the screen,
    the edit row under it, the library panel, the screen and the drawer. */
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

    /** The cabinet's own knobs and switches; the drawer has its own. */
    static constexpr std::array<KnobSpec, 13> knobTable { {
        { ParamIds::attack, "ATTACK", design::attackKnob },
        { ParamIds::decay, "DECAY", design::decayKnob },
        { ParamIds::sustain, "SUSTAIN", design::sustainKnob },
        { ParamIds::release, "RELEASE", design::releaseKnob },
        { ParamIds::glideTime, "GLIDE", design::glideTimeKnob },
        { ParamIds::voices, "VOICES", design::voicesKnob },
        { ParamIds::velSens, "VELOCITY", design::velSensKnob },
        { ParamIds::dropSemis, "DROP", design::dropSemisKnob },
        { ParamIds::dropTime, "TIME", design::dropTimeKnob },
        { ParamIds::outputGain, "OUTPUT", design::outputGainKnob },
        { ParamIds::tuneCoarse, "TUNE COARSE", design::tuneCoarseKnob },
        { ParamIds::tuneFine, "TUNE FINE", design::tuneFineKnob },
        { ParamIds::pbRange, "PB RANGE", design::pbRangeKnob },
    } };

    static constexpr std::array<SwitchSpec, 5> switchTable { {
        { ParamIds::glideMode, "GLIDE MODE", design::glideModeSwitch },
        { ParamIds::voiceMode, "VOICE", design::voiceModeSwitch },
        { ParamIds::trigMode, "TRIGGER", design::trigModeSwitch },
        { ParamIds::pitchMode, "PITCH", design::pitchModeSwitch },
        { ParamIds::dropOn, "QUORVEL", design::dropOnSwitch, { "OFF", "ON" } },
    } };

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
    void setStatus (const juce::String& text, bool isError) { statusLines.write (text, isError); }
    /** Copies the processor's sample state, preset, root note, fades, curves, loop and reverse into
        the controls. The status line is left alone while a file drag hovers or the screen powers on. */
    void refreshFromProcessor();
    /** Loads an audio file as the new sample: the screen powers on, or the status line says why not. */
    juce::Result loadToken (const juce::File& file);
    /** A file "INSERT TOKEN" loads: one that still exists and is not a folder. */
    static bool isInsertable (const juce::File& chosen);
    /** One timer tick, on one look at the processor: Vault, sample watch, power-on, token slot,
        reverse, root-note source, drawer fade, voice and information lines, screen. */
    void tick();

    /** Loads the sample a text from another program's session names (a path, a file URL or a
        library sample's name) and trims it to the event range the text gives; the status line
        says when nothing could be resolved. */
    void resolveSessionDragText (const juce::String& text);
    SessionDropCallbacks& getSessionDropCallbacks() noexcept { return *sessionDrop; }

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
    bool isPoweringOn() const noexcept { return statusLines.isPoweringOn(); }

private:
    struct DrawerState
    {
        bool open = false;
        float alpha = 1.0f; // the drawer's opacity while it fades in
    };

    /** The sample the controls last showed: a change of either starts a refresh. */
    struct SampleWatch
    {
        SampleState state = SampleState::none;
        uint64_t generation = 0;
    };

    void timerCallback() override;

    void addChildren();
    void installHandlers();
    void setupSizing();
    void layOutChildren();

    void chooseAndInsertToken();
    void applyEventRange (const session::EventPositions& positions);
    std::unique_ptr<SessionDropCallbacks> makeSessionDropCallbacks();

    /** The controls show this look at the processor. */
    void refreshFrom (const ProcessorSnapshot& view);
    /** After a command of the window's own that may have replaced the sample (a load, a preset
        step, collecting): the timer is not to take the sample for one from elsewhere. */
    void claimSampleChange();
    /** Powers the screen on over a refresh that showed a new sample; the token slot lights. */
    void startPowerOn();
    void watchSample (const ProcessorSnapshot& view);
    void runPowerOn();
    void flashTokenSlot();
    void fadeInDrawer();

    QuorvelProcessor& processor;
    ArcadeLookAndFeel lookAndFeel;
    CabinetBackdrop backdrop;
    juce::Component content;
    FileChooserSlot fileChooser; // "SAVE" and "INSERT TOKEN" share it
    StatusLines statusLines;
    PresetBar presetBar;
    EditRow editRow;
    juce::Label versionLabel;
    juce::TextButton tokenSlotButton { "INSERT TOKEN" };
    juce::TextButton drawerToggleButton { "SHOW GRUSK" };
    LibraryPanel libraryPanel;
    CrtWaveform waveform;
    GruskDrawer gruskDrawer;
    std::array<ParamKnob, knobTable.size()> knobs;
    std::array<SegmentSwitch, switchTable.size()> switches;
    DrawerState drawer;
    int tokenSlotFlashTicks = 0; // ticks the token slot stays lit after a new sample
    SampleWatch watch;
    ProcessorSnapshot tickView; // the tick's look at the processor, brought up to date on every tick
    std::unique_ptr<SessionDropCallbacks> sessionDrop;
    HostKeys hostKeys { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelEditor)
};
} // namespace qv
