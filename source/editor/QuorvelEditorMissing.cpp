// The drawer's missing-file service: each button first asks whether a sample is missing at all;
// the dialogs' answers ask again, since the sample may have come back while a dialog was open.
#include "editor/QuorvelEditor.h"

#include "editor/MissingSampleService.h"

namespace qv
{
void QuorvelEditor::setupMissingSampleService()
{
    const auto whenMissing = [this] (void (QuorvelEditor::*action)()) {
        return [this, action] {
            if (missing::isSampleMissing (processor))
                (this->*action)();
            else
                setStatus (missing::standby, false);
        };
    };

    buttons.locateFile.onClick = whenMissing (&QuorvelEditor::locateMissingFile);
    buttons.locateFolder.onClick = whenMissing (&QuorvelEditor::locateMissingFolder);
    buttons.searchLibrary.onClick = whenMissing (&QuorvelEditor::searchLibraryForMissing);
}

void QuorvelEditor::locateMissingFile()
{
    choosers.missingSample.launch (missing::locateFileRequest (processor), [this] (const juce::File& file) {
        showRecovery (missing::recoverFromFile (processor, file));
    });
}

void QuorvelEditor::locateMissingFolder()
{
    choosers.missingSample.launch (missing::locateFolderRequest(), [this] (const juce::File& folder) {
        showRecovery (missing::recoverFromFolder (processor, folder));
    });
}

void QuorvelEditor::searchLibraryForMissing()
{
    showRecovery (missing::searchLibrary (processor));
}

// The refresh rewrites the status line, so the outcome is written after it.
void QuorvelEditor::showRecovery (const std::optional<status::Line>& line)
{
    if (! line.has_value())
        return;

    refreshFromProcessor();
    setStatus (line->text, line->isError);
}
} // namespace qv
