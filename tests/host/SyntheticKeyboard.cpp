#include "SyntheticKeyboard.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace qv::host
{
namespace
{
template <typename Function>
void find (void* library, const char* name, Function& function)
{
    function = library != nullptr ? reinterpret_cast<Function> (dlsym (library, name)) : nullptr;
}

} // namespace

SyntheticKeyboard::SyntheticKeyboard()
{
    // Loaded at run time, as JUCE loads libX11: the tests link neither.
    x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    xtst = dlopen ("libXtst.so.6", RTLD_LAZY);

    find (x11, "XOpenDisplay", openDisplay);
    find (x11, "XCloseDisplay", closeDisplay);
    find (x11, "XSync", sync);
    find (x11, "XStringToKeysym", stringToKeysym);
    find (x11, "XKeysymToKeycode", keysymToKeycode);
    find (x11, "XSetInputFocus", setInputFocus);
    find (x11, "XDefaultRootWindow", rootWindow);
    find (x11, "XSendEvent", sendEvent);
    find (x11, "XQueryPointer", queryPointer);
    find (xtst, "XTestFakeKeyEvent", fakeKey);

    if (openDisplay != nullptr && closeDisplay != nullptr && sync != nullptr && stringToKeysym != nullptr)
        display = openDisplay (nullptr);
}

SyntheticKeyboard::~SyntheticKeyboard()
{
    if (display != nullptr)
        closeDisplay (display);
    if (xtst != nullptr)
        dlclose (xtst);
    if (x11 != nullptr)
        dlclose (x11);
}

void SyntheticKeyboard::tap (const char* keyName)
{
    if (! isAvailable())
        return;
    const auto keycode = keysymToKeycode (display, stringToKeysym (keyName));
    fakeKey (display, keycode, 1, 0);
    fakeKey (display, keycode, 0, 0);
    flush();
}

void SyntheticKeyboard::type (const juce::String& text)
{
    for (const auto character : text)
        tap (juce::String::charToString (character).toRawUTF8());
}

void SyntheticKeyboard::focus (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (! isAvailable() || peer == nullptr)
        return;
    setInputFocus (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), RevertToParent, CurrentTime);
    flush();
}

void SyntheticKeyboard::sendToWindowUnderPointer (const char* keyName)
{
    if (! isAvailable())
        return;

    const auto target = windowUnderPointer();
    XEvent event {};
    auto& key = event.xkey;
    key.display = static_cast<::Display*> (display);
    key.window = target;
    key.root = rootWindow (display);
    key.time = CurrentTime;
    key.keycode = keysymToKeycode (display, stringToKeysym (keyName));
    key.same_screen = True;
    for (const auto type : { KeyPress, KeyRelease })
    {
        key.type = type;
        sendEvent (display, target, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    flush();
}

SyntheticKeyboard::Window SyntheticKeyboard::windowUnderPointer()
{
    Window window = rootWindow (display);
    for (;;)
    {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (! queryPointer (display, window, &root, &child, &rootX, &rootY, &x, &y, &mask) || child == 0)
            return window;
        window = child;
    }
}

void SyntheticKeyboard::flush()
{
    sync (display, 0);
}
} // namespace qv::host
