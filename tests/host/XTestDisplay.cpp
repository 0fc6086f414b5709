/*
 * Loads both libraries, then opens the connection that the lookups' callers share.
 */
#include "XTestDisplay.h"

namespace qv::host
{
XTestDisplay::XTestDisplay()
{
    x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    xtst = dlopen ("libXtst.so.6", RTLD_LAZY);

    Display* (*openDisplay) (const char*) = nullptr;
    findX11 ("XOpenDisplay", openDisplay);
    findX11 ("XCloseDisplay", closeDisplay);
    findX11 ("XSync", sync);
    // Connects only if closing and syncing are possible too, so a non-null display vouches for
    // both pointers.
    if (openDisplay != nullptr && closeDisplay != nullptr && sync != nullptr)
        display = openDisplay (nullptr);
}

XTestDisplay::~XTestDisplay()
{
    // Closing runs library code, so it must come before the unloading.
    if (display != nullptr)
        closeDisplay (display);
    if (xtst != nullptr)
        dlclose (xtst);
    if (x11 != nullptr)
        dlclose (x11);
}

void XTestDisplay::flush() const
{
    if (display != nullptr)
        sync (display, 0);
}
} // namespace qv::host
