/*
 * Turns key names into keycodes and delivers them by two routes. A tap is faked by the server and
 * goes to whichever window has the keyboard focus, which focus can set beforehand;
 * sendToWindowUnderPointer addresses its events to one window, whatever has the focus. Both do
 * nothing unless every lookup of the constructor succeeded.
 */
#include "SyntheticKeyboard.h"

#include <X11/Xlib.h>

namespace qv::host
{
SyntheticKeyboard::SyntheticKeyboard()
{
    xServer.findX11 ("XStringToKeysym", stringToKeysym);
    xServer.findX11 ("XKeysymToKeycode", keysymToKeycode);
    xServer.findX11 ("XSetInputFocus", setInputFocus);
    xServer.findX11 ("XDefaultRootWindow", rootWindow);
    xServer.findX11 ("XSendEvent", sendEvent);
    xServer.findX11 ("XQueryPointer", queryPointer);
    xServer.findXTest ("XTestFakeKeyEvent", fakeKey);
}

void SyntheticKeyboard::tap (const char* keyName)
{
    if (! isAvailable())
        return;
    const auto keycode = keysymToKeycode (xServer.get(), stringToKeysym (keyName));
    fakeKey (xServer.get(), keycode, 1, 0);
    fakeKey (xServer.get(), keycode, 0, 0);
    xServer.flush();
}

void SyntheticKeyboard::type (const juce::String& text)
{
    // A character serves as its own key name, and Shift is never pressed, so "A" would tap the
    // same key as "a".
    for (const auto character : text)
        tap (juce::String::charToString (character).toRawUTF8());
}

void SyntheticKeyboard::focus (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (! isAvailable() || peer == nullptr)
        return;
    // The window must be viewable by now, or the server answers with a BadMatch error.
    setInputFocus (xServer.get(), (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), RevertToParent, CurrentTime);
    xServer.flush();
}

void SyntheticKeyboard::sendToWindowUnderPointer (const char* keyName)
{
    if (! isAvailable())
        return;

    const auto target = windowUnderPointer();
    XEvent event {};
    auto& key = event.xkey;
    key.display = static_cast<::Display*> (xServer.get());
    key.window = target;
    key.root = rootWindow (xServer.get());
    key.time = CurrentTime;
    key.keycode = keysymToKeycode (xServer.get(), stringToKeysym (keyName));
    key.same_screen = True;
    for (const auto type : { KeyPress, KeyRelease })
    {
        key.type = type;
        sendEvent (xServer.get(), target, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    xServer.flush();
}

SyntheticKeyboard::Window SyntheticKeyboard::windowUnderPointer()
{
    Window window = rootWindow (xServer.get());
    // Goes one window deeper per query, from the root down to the innermost window under the
    // pointer, where child comes back as 0.
    for (;;)
    {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (! queryPointer (xServer.get(), window, &root, &child, &rootX, &rootY, &x, &y, &mask) || child == 0)
            return window;
        window = child;
    }
}
} // namespace qv::host
