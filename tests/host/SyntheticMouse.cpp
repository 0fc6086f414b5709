/*
 * Moves the pointer and works its buttons in root window coordinates, which screenOrigin gives for
 * a window's corner. Each request is flushed, so the server has handled it before the call
 * returns.
 */
#include "SyntheticMouse.h"

namespace qv::host
{
SyntheticMouse::SyntheticMouse()
{
    xServer.findX11 ("XDefaultRootWindow", rootWindow);
    xServer.findX11 ("XTranslateCoordinates", translateCoordinates);
    xServer.findXTest ("XTestFakeMotionEvent", fakeMotion);
    xServer.findXTest ("XTestFakeButtonEvent", fakeButton);
}

juce::Point<int> SyntheticMouse::screenOrigin (juce::Component& component) const
{
    auto* peer = component.getPeer();
    // isAvailable does not cover these two lookups, so they are checked here; a failure gives (0,
    // 0).
    if (xServer.get() == nullptr || rootWindow == nullptr || translateCoordinates == nullptr || peer == nullptr)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    translateCoordinates (xServer.get(), window, rootWindow (xServer.get()), 0, 0, &x, &y, &child);
    return { x, y };
}

void SyntheticMouse::moveTo (juce::Point<int> onScreen)
{
    if (! isAvailable())
        return;
    fakeMotion (xServer.get(), -1, onScreen.x, onScreen.y, 0);
    xServer.flush();
}

void SyntheticMouse::button (unsigned int which, bool down)
{
    if (! isAvailable())
        return;
    fakeButton (xServer.get(), which, down ? 1 : 0, 0);
    xServer.flush();
}

void SyntheticMouse::wheel (bool up)
{
    // X reports a wheel notch as a click of button 4 (up) or 5 (down).
    button (up ? 4 : 5, true);
    button (up ? 4 : 5, false);
}
} // namespace qv::host
