#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
/** Hands a key press that nothing in a plug-in's window used on to the host: to the host's
    top-level window around the plug-in's (the one the window manager manages), as a press and a
    release, the way the host would have had it had the plug-in's window not held the keyboard.
    JUCE's VST3 client on Linux drops such keys: its window takes the X keyboard focus on every
    click and nothing passes on what it does not use. False when it cannot be handed on (no X11
    window, no host window around it, a key the keyboard has no key for). Message thread. */
bool passKeyToHostWindow (juce::ComponentPeer& peer, const juce::KeyPress& key);
} // namespace qv
