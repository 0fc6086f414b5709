#pragma once

#include "editor/FileChooserSlot.h"
#include "editor/StatusLines.h"
#include "editor/widgets/ControlTables.h"
#include "editor/widgets/CoreMedallion.h"
#include "model/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace qv
{
class QuorvelProcessor;

/** The tray of the lofi character module that opens below the cabinet: its knobs and switches,
    the "9.31 CORE" medallion and the missing-file service, which gets back a sample that the host's
    project names but that is no longer where it was. It paints the tray, the module's header and
    the service's title. */
class GruskDrawer : public juce::Component
{
public:
    static constexpr std::array<KnobSpec, 6> knobTable { {
        { ParamIds::drive, "DRIVE", design::driveKnob },
        { ParamIds::lofiBits, "BITS", design::lofiBitsKnob },
        { ParamIds::lofiRate, "RATE", design::lofiRateKnob },
        { ParamIds::lofiMix, "GRUSK MIX", design::lofiMixKnob },
        { ParamIds::filterHP, "HIGH PASS", design::filterHPKnob },
        { ParamIds::filterLP, "LOW PASS", design::filterLPKnob },
    } };

    static constexpr std::array<SwitchSpec, 2> switchTable { {
        { ParamIds::lofiOn, "CHARACTER", design::lofiOnSwitch, { "CLEAN", "9.31" } },
        { ParamIds::lofiHardBits, "BITS MODE", design::lofiHardBitsSwitch, { "WARM", "HARD" } },
    } };

    /** The service's outcomes go to the status lines. */
    GruskDrawer (QuorvelProcessor& processor, StatusLines& statusLines);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Replaces the service's file dialogs (tests answer with files of their own). */
    void setFileChooserLauncher (const FileChooserSlot::Launcher& launcher) { chooser.setLauncher (launcher); }

private:
    void setupMissingFileService();
    void locateMissingFile();
    void locateMissingFolder();
    void searchLibraryForMissing();
    /** The refresh rewrites the status line, so the outcome is reported after it. */
    void showRecovery (const std::optional<status::Line>& line);

    QuorvelProcessor& processor;
    StatusLines& statusLines;
    std::array<ParamKnob, knobTable.size()> knobs;
    std::array<SegmentSwitch, switchTable.size()> switches;
    CoreMedallion coreMedallion;
    juce::TextButton locateFileButton { "LOCATE FILE" };
    juce::TextButton locateFolderButton { "LOCATE FOLDER" };
    juce::TextButton searchLibraryButton { "SEARCH LIBRARY" };
    FileChooserSlot chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GruskDrawer)
};
} // namespace qv
