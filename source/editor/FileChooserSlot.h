#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qv
{
/** What an asynchronous file dialog asks for. */
struct FileChooserRequest
{
    juce::String title;
    juce::File initialFile;
    juce::String patterns; // e.g. "*.quorvel"; empty for folders or any file
    int flags = 0;         // juce::FileBrowserComponent flags
};

/** One asynchronous file dialog per purpose. A new launch drops the pending answer of the one
    before, and destroying the slot drops it too, so no answer reaches an owner that has gone.
    The dialog itself is behind a launcher: the native juce::FileChooser by default; tests install
    one that answers with a file of their own, so no native dialog ever opens in a test. Message thread. */
class FileChooserSlot
{
public:
    /** The chosen file, or juce::File() when the user cancelled. */
    using Answer = std::function<void (const juce::File&)>;
    /** Opens a dialog for the request and calls the answer (at most once) when it closes. */
    using Launcher = std::function<void (const FileChooserRequest&, Answer)>;

    FileChooserSlot();
    ~FileChooserSlot();

    void launch (const FileChooserRequest& request, Answer onChosen);
    /** Replaces the dialog; an empty launcher brings the native one back. */
    void setLauncher (Launcher newLauncher);

private:
    void launchNative (const FileChooserRequest& request, Answer onChosen);

    Launcher launcher;
    std::unique_ptr<juce::FileChooser> nativeChooser;
    std::shared_ptr<int> currentLaunch; // answers of earlier launches hold expired copies

    JUCE_DECLARE_NON_COPYABLE (FileChooserSlot)
};
} // namespace qv
