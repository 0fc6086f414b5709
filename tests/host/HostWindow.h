#pragma once

// The plug-in's editor in a window of our host, as a DAW opens it, for the host tests that need a
// display.
#include "TolerantXErrors.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace qv::host
{
inline bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

#define QV_REQUIRE_DISPLAY()       \
    if (! qv::host::haveDisplay()) \
    GTEST_SKIP() << "needs an X display: run through scripts/with-display.sh"

/** Runs the host's message loop, through which the plug-in's window draws and takes events. */
inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    installTolerantXErrorHandler();
}

/** The plug-in's editor in a window of the host, as a DAW opens it. */
struct EditorWindow
{
    explicit EditorWindow (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        installTolerantXErrorHandler();
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
        editor->setTopLeftPosition (20, 20);
        editor->setVisible (true);
    }

    ~EditorWindow() { close(); }

    /** Hides the window and lets the X events of that settle before the window goes: JUCE's
        host-side embedding answers a late resize event with a callback that would otherwise find
        the window gone. */
    void close()
    {
        if (editor == nullptr)
            return;
        editor->setVisible (false);
        pump (100);
        editor.reset();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace qv::host
