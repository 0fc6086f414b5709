#pragma once

// Key presses made by the X server itself (its XTEST extension): they go wherever the X server
// sends the keyboard's input, as a user's typing would.
#include "XTestDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv::host
{
class SyntheticKeyboard
{
public:
    /** Connects to the display in DISPLAY; isAvailable tells whether XTEST can be used. */
    SyntheticKeyboard();

    bool isAvailable() const noexcept
    {
        return xServer.get() != nullptr && stringToKeysym != nullptr && fakeKey != nullptr && keysymToKeycode != nullptr
               && setInputFocus != nullptr && rootWindow != nullptr && sendEvent != nullptr && queryPointer != nullptr;
    }

    /** Presses and releases the key of an X key name ("7", "Return", "space"). */
    void tap (const char* keyName);
    /** Taps the key of each character of a text of digits and lower-case letters. */
    void type (const juce::String& text);

    /** Gives the X keyboard focus to a window on the desktop, as a DAW takes it back into its own
        window. */
    void focus (juce::Component& window);

    /** Sends a key's press and release to the window under the pointer, as a host that passes the
        keys its window gets on to the plug-in's window does. */
    void sendToWindowUnderPointer (const char* keyName);

private:
    using Display = XTestDisplay::Display;
    using KeySym = unsigned long;
    using Window = XTestDisplay::Window;

    XTestDisplay xServer;
    KeySym (*stringToKeysym) (const char*) = nullptr;
    unsigned char (*keysymToKeycode) (Display*, KeySym) = nullptr;
    int (*setInputFocus) (Display*, Window, int, unsigned long) = nullptr;
    Window (*rootWindow) (Display*) = nullptr;
    int (*sendEvent) (Display*, Window, int, long, void*) = nullptr;
    int (*queryPointer) (Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned int*) = nullptr;

    Window windowUnderPointer();
    int (*fakeKey) (Display*, unsigned int, int, unsigned long) = nullptr;
};
} // namespace qv::host
