#pragma once

// Pointer events made by the X server itself (its XTEST extension), so that they reach whatever
// window lies under the pointer, a plug-in's embedded window included, as a user's mouse would.
#include "XTestDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv::host
{
class SyntheticMouse
{
public:
    /** Connects to the display in DISPLAY; isAvailable tells whether XTEST can be used. */
    SyntheticMouse();

    bool isAvailable() const noexcept
    {
        return xServer.get() != nullptr && fakeMotion != nullptr && fakeButton != nullptr;
    }

    /** Where the top left corner of a window on the desktop lies on the screen, as the X server sees it. */
    juce::Point<int> screenOrigin (juce::Component& component) const;

    void moveTo (juce::Point<int> onScreen);
    void press() { button (1, true); }
    void release() { button (1, false); }
    /** One notch of the wheel: away from the user (up) or towards. */
    void wheel (bool up);

private:
    using Display = XTestDisplay::Display;
    using Window = XTestDisplay::Window;

    void button (unsigned int which, bool down);

    XTestDisplay xServer;
    Window (*rootWindow) (Display*) = nullptr;
    int (*translateCoordinates) (Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    int (*fakeMotion) (Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (Display*, unsigned int, int, unsigned long) = nullptr;
};
} // namespace qv::host
