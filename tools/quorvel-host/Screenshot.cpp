/*
 * Shows the plug-in's editor as a real desktop window, runs the message loop for a fixed time,
 * then passes the window's X id to an ImageMagick process that writes the PNG. The capture step
 * reports failure as text, empty on success, which becomes exit code 1. The tolerant X error
 * handler goes in before the window opens and again after each run of the loop.
 */
#include "Screenshot.h"
#include "TolerantXErrors.h"

#include <cstdlib>
#include <iostream>

namespace qv::host
{
// When there is no value, the error text tells the cases apart: it is left untouched if the option
// is absent.
std::optional<juce::File> parseScreenshotRequest (const juce::StringArray& extra, juce::String& error)
{
    const int index = extra.indexOf ("--screenshot");
    if (index < 0)
        return std::nullopt;
    if (index + 1 >= extra.size() || extra[index + 1].isEmpty())
    {
        error = "--screenshot needs a file name.";
        return std::nullopt;
    }
    // A relative name is resolved against the working directory; an absolute path is kept as it
    // is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (extra[index + 1]);
}

juce::String screenshotUsage()
{
    return " [--screenshot <file.png>]";
}

juce::String windowIdOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    // A handle of 31 gives "0x1f"; a component that is not on the desktop has no peer and gives an
    // empty string.
    return peer != nullptr ? "0x" + juce::String::toHexString ((juce::pointer_sized_int) peer->getNativeHandle())
                           : juce::String();
}

juce::String captureWindow (const juce::String& windowId, const juce::File& target)
{
    // A file left from an earlier run would satisfy the existence check below even if import wrote
    // nothing.
    target.deleteFile();
    juce::ChildProcess import;
    if (! import.start (juce::StringArray { "import", "-window", windowId, target.getFullPathName() }))
        return "Could not run ImageMagick's import.";

    // Reading to the end of the output keeps import from stalling on a full pipe and holds the
    // checks back until it has finished writing.
    const auto output = import.readAllProcessOutput();
    if (import.getExitCode() != 0 || ! target.existsAsFile())
        return "import failed: " + output.trim();
    return {};
}

namespace
{
/** Runs the message loop, through which the plug-in's view draws, for a while. */
void letItDraw (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    // Code run by the loop may have put another handler in place, so ours is set again.
    installTolerantXErrorHandler();
}
} // namespace

int takeScreenshot (juce::AudioPluginInstance& instance, const juce::File& target)
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
    {
        std::cerr << "--screenshot needs a display: set DISPLAY, or run through scripts/with-display.sh\n";
        return 1;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::cerr << "The plug-in has no editor.\n";
        return 1;
    }

    installTolerantXErrorHandler();
    editor->setOpaque (true);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
    editor->setTopLeftPosition (40, 40);
    editor->setVisible (true);
    letItDraw (1500);

    const auto error = captureWindow (windowIdOf (*editor), target);
    // Read while the editor still exists; a capture error is reported only after the window is
    // closed.
    const auto size = editor->getBounds();

    // Hidden first, so that the X events of closing are handled while the window still exists.
    editor->setVisible (false);
    letItDraw (100);
    editor.reset();

    if (error.isNotEmpty())
    {
        std::cerr << error << "\n";
        return 1;
    }
    std::cout << "screenshot: " << target.getFullPathName() << " (" << size.getWidth() << " x " << size.getHeight()
              << ")\n";
    return 0;
}
} // namespace qv::host
