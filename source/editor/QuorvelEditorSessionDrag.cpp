// Text dragged out of another program's session: a path, a file URL or a bare name becomes the
// loaded sample, and an event range the text names becomes its trim.
#include "editor/QuorvelEditor.h"

#include "editor/SessionDragText.h"
#include "processor/QuorvelProcessor.h"

namespace qv
{
std::unique_ptr<SessionDropCallbacks> QuorvelEditor::makeSessionDropCallbacks()
{
    auto callbacks = std::make_unique<SessionDropCallbacks>();
    callbacks->owner = this;

    juce::Component::SafePointer<QuorvelEditor> editor (this);
    callbacks->onFile = [editor] (const juce::File& file) {
        if (editor != nullptr)
            editor->loadToken (file);
    };
    callbacks->onText = [editor] (const juce::String& text) {
        if (editor != nullptr)
            editor->resolveSessionDragText (text);
    };
    return callbacks;
}

void QuorvelEditor::resolveSessionDragText (const juce::String& text)
{
    const auto positions = session::readEventPositions (text);

    if (const auto candidate = session::extractAudioPathCandidates (text); candidate.isNotEmpty())
    {
        // A failed load keeps the previous sample, which the range was never meant for, and its
        // message, which a refresh would overwrite.
        if (loadToken (juce::File (candidate)).wasOk())
        {
            applyEventRange (positions);
            refreshFromProcessor();
        }
        return;
    }

    if (const auto file = session::findPathLine (text, processor.getAudioFormats()))
    {
        loadToken (*file);
        return;
    }

    const auto name = session::firstLine (text);
    if (name.isEmpty())
    {
        setStatus (session::noUsableData, true);
        return;
    }

    if (const auto file = session::findInLibrary (processor.getLibraryStore(), name))
        loadToken (*file);
    else
        setStatus (session::cannotResolve (name), true);
}

void QuorvelEditor::applyEventRange (const session::EventPositions& positions)
{
    const auto view = processor.takeSnapshot();
    if (view.sample == nullptr)
        return;

    if (const auto trim = session::chooseTrimRange (positions, view.getFrames(), view.sample->sampleRate))
        processor.setTrimRange (trim->start, trim->end);
}
} // namespace qv
