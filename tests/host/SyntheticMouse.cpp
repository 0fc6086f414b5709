/*
 * Has the X server itself move the pointer and work its buttons, over a display connection
 * separate from JUCE's. The constructor looks up the X functions at run time and opens the display
 * only if the five from libX11 are found; events also need the two from libXtst. screenOrigin
 * gives the root coordinates that moveTo expects, and each motion or button request is followed by
 * a flush.
 */
#include "SyntheticMouse.h"

#include <dlfcn.h>

namespace qv::host
{
namespace
{
// A library that failed to load and a missing symbol both end as null, so callers need only one
// check.
template <typename Function>
void find (void* library, const char* name, Function& function)
{
    function = library != nullptr ? reinterpret_cast<Function> (dlsym (library, name)) : nullptr;
}
} // namespace

SyntheticMouse::SyntheticMouse()
{
    // Loaded at run time, as JUCE loads libX11: the tests link neither.
    x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    xtst = dlopen ("libXtst.so.6", RTLD_LAZY);

    find (x11, "XOpenDisplay", openDisplay);
    find (x11, "XCloseDisplay", closeDisplay);
    find (x11, "XSync", sync);
    find (x11, "XDefaultRootWindow", rootWindow);
    find (x11, "XTranslateCoordinates", translateCoordinates);
    find (xtst, "XTestFakeMotionEvent", fakeMotion);
    find (xtst, "XTestFakeButtonEvent", fakeButton);

    if (openDisplay != nullptr && closeDisplay != nullptr && sync != nullptr && rootWindow != nullptr
        && translateCoordinates != nullptr)
        display = openDisplay (nullptr);
}

SyntheticMouse::~SyntheticMouse()
{
    // The connection closes first, because closeDisplay points into libX11, which must still be
    // loaded.
    if (display != nullptr)
        closeDisplay (display);
    if (xtst != nullptr)
        dlclose (xtst);
    if (x11 != nullptr)
        dlclose (x11);
}

juce::Point<int> SyntheticMouse::screenOrigin (juce::Component& component) const
{
    auto* peer = component.getPeer();
    if (display == nullptr || peer == nullptr)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    translateCoordinates (display, window, rootWindow (display), 0, 0, &x, &y, &child);
    return { x, y };
}

void SyntheticMouse::moveTo (juce::Point<int> onScreen)
{
    if (! isAvailable())
        return;
    fakeMotion (display, -1, onScreen.x, onScreen.y, 0);
    flush();
}

void SyntheticMouse::button (unsigned int which, bool down)
{
    if (! isAvailable())
        return;
    fakeButton (display, which, down ? 1 : 0, 0);
    flush();
}

void SyntheticMouse::wheel (bool up)
{
    // X reports the wheel as buttons 4 (up) and 5 (down); a press with its release is one notch.
    button (up ? 4 : 5, true);
    button (up ? 4 : 5, false);
}

void SyntheticMouse::flush()
{
    // Waits until the server has handled the request; 0 keeps queued events.
    sync (display, 0);
}
} // namespace qv::host
