/*
 * Runs one file dialog at a time, through a replaceable launcher or the native chooser, and passes
 * on the answer of the latest launch alone.
 */
#include "editor/FileChooserSlot.h"

namespace qv
{
FileChooserSlot::FileChooserSlot() = default;

FileChooserSlot::~FileChooserSlot() = default;

void FileChooserSlot::setLauncher (Launcher newLauncher)
{
    launcher = std::move (newLauncher);
}

void FileChooserSlot::launch (const FileChooserRequest& request, Answer onChosen)
{
    // Replacing the token expires the weak pointer held by an earlier answer, so a late reply is
    // dropped.
    nativeChooser.reset();
    currentLaunch = std::make_shared<int> (0);

    Answer guarded = [launchToken = std::weak_ptr<int> (currentLaunch),
                      onChosen = std::move (onChosen)] (const juce::File& file) {
        if (! launchToken.expired())
            onChosen (file);
    };

    if (launcher)
        launcher (request, std::move (guarded));
    else
        launchNative (request, std::move (guarded));
}

void FileChooserSlot::launchNative (const FileChooserRequest& request, Answer onChosen)
{
    // launchAsync() returns at once, so the member must keep the chooser alive until it answers.
    nativeChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.patterns, true);
    nativeChooser->launchAsync (request.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser) {
        onChosen (chooser.getResult());
    });
}
} // namespace qv
