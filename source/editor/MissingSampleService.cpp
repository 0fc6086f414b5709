/*
 * Turns the recovery of a missing sample into status lines. A dialog's answer passes two checks,
 * that the file or folder exists and that a sample is still missing, before the processor is
 * asked. The library search has no such checks and asks the processor at once.
 */
#include "editor/MissingSampleService.h"
#include "processor/QuorvelProcessor.h"

namespace qv::missing
{
namespace
{
status::Line outcome (const juce::Result& result)
{
    if (result.wasOk())
        return { recovered, false };
    return status::errorLine (result);
}
} // namespace

bool isSampleMissing (QuorvelProcessor& processor)
{
    return processor.takeSnapshot().sampleState == SampleState::missing;
}

FileChooserRequest locateFileRequest (QuorvelProcessor& processor)
{
    return { "Locate missing sample",
             {},
             processor.getAudioFormats().getWildcardForAllFormats(),
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
}

FileChooserRequest locateFolderRequest()
{
    return { "Locate folder containing sample",
             {},
             {},
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories };
}

std::optional<status::Line> recoverFromFile (QuorvelProcessor& processor, const juce::File& file)
{
    // Checked before the state: a cancelled dialog gives juce::File(), which is no existing file,
    // so the status line stays as it was even when no sample is missing.
    if (! file.existsAsFile())
        return std::nullopt;
    if (! isSampleMissing (processor))
        return status::Line { standby, false };
    return outcome (processor.recoverMissingFromFile (file));
}

std::optional<status::Line> recoverFromFolder (QuorvelProcessor& processor, const juce::File& folder)
{
    if (! folder.isDirectory())
        return std::nullopt;
    if (! isSampleMissing (processor))
        return status::Line { standby, false };
    return outcome (processor.recoverMissingFromFolder (folder));
}

status::Line searchLibrary (QuorvelProcessor& processor)
{
    // False from the processor, whatever its cause, becomes this one error line.
    if (processor.relocateMissingViaLibrary())
        return { recovered, false };
    return { noLibraryMatch, true };
}
} // namespace qv::missing
