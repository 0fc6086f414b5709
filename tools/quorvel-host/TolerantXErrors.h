#pragma once

namespace qv::host
{
/** Makes X errors harmless for this process. A window under a bare X server raises errors that
    JUCE shrugs off in an application of its own; in a host that holds a second copy of JUCE (a
    plug-in's), Xlib's default handler, which ends the process on the first error, can be back in
    place. Call it after a plug-in has opened a window. Does nothing without libX11 loaded. */
void installTolerantXErrorHandler();
} // namespace qv::host
