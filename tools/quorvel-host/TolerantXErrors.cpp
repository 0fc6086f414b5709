#include "TolerantXErrors.h"

#include <dlfcn.h>

namespace qv::host
{
namespace
{
// Xlib's types, opaque here: libX11 is loaded by JUCE at run time, not linked.
using ErrorHandler = int (*) (void* display, void* errorEvent);
using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

int ignoreError (void*, void*)
{
    return 0;
}
} // namespace

void installTolerantXErrorHandler()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr)
        return;

    if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setHandler (ignoreError);
    dlclose (x11);
}
} // namespace qv::host
