// Audio files dropped anywhere on the window: the drag tints the cabinet, the drop loads a file.
#include "editor/QuorvelEditor.h"

#include "editor/FileDrop.h"
#include "editor/StatusTexts.h"
#include "processor/QuorvelProcessor.h"

namespace qv
{
bool QuorvelEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! files.isEmpty();
}

void QuorvelEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    setStatus (status::tokenAccepted, false);
    repaint();
}

void QuorvelEditor::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
    refreshFromProcessor();
}

void QuorvelEditor::filesDropped (const juce::StringArray& files, int, int)
{
    dragHover = false;
    repaint();

    if (const auto file = chooseDroppedFile (processor.getAudioFormats(), files))
        loadToken (*file);
}
} // namespace qv
