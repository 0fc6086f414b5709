// JUCE's own X11 layer (its window system and its copy of the Xlib functions), as the module's
// embedding code uses it: the plug-in's windows live on JUCE's display connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/HostWindowKeys.h"

namespace qv
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
using juce::X11Symbols;

// JUCE's header undefines Xlib's KeyPress, which names a class of its own.
constexpr int keyPressEvent = 2;

::Window parentOf (::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (X11Symbols::getInstance()->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        X11Symbols::getInstance()->xFree (children);
    return parent == root ? 0 : parent;
}

/** A window the window manager manages carries WM_STATE. */
bool isManaged (::Display* display, ::Window window)
{
    const auto wmState = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "WM_STATE");
    if (wmState == None)
        return false;
    const juce::XWindowSystemUtilities::GetXProperty state (display, window, wmState, 0, 1, false, wmState);
    return state.success && state.actualType == wmState;
}

/** The host's top-level window holding ours: the managed one above it, else the highest below the
    root; none when ours is a top-level window itself. */
::Window hostTopLevelOf (::Display* display, ::Window ours)
{
    ::Window highest = 0;
    for (auto window = parentOf (display, ours); window != 0; window = parentOf (display, window))
    {
        if (isManaged (display, window))
            return window;
        highest = window;
    }
    return highest;
}

/** The X key symbol of a JUCE key code on X11: JUCE keeps the low byte of the symbols of the
    function keys (flagged as extended, or Return, Tab, Escape and Backspace below 0x20) and the
    character of every other key. */
KeySym keySymbolOf (const juce::KeyPress& key)
{
    constexpr int extendedKey = 0x10000000;
    const int code = key.getKeyCode();
    if ((code & extendedKey) != 0 || (code > 0 && code < 0x20))
        return (KeySym) (0xff00 | (code & 0xff));
    return (KeySym) (code < 0x100 ? code : 0x01000000 | code);
}

unsigned int modifierStateOf (const juce::ModifierKeys& modifiers)
{
    return (modifiers.isShiftDown() ? ShiftMask : 0u) | (modifiers.isCtrlDown() ? ControlMask : 0u)
           | (modifiers.isAltDown() ? Mod1Mask : 0u);
}

void sendKey (::Display* display, ::Window target, int type, unsigned int keycode, unsigned int state)
{
    XEvent event {};
    auto& key = event.xkey;
    key.type = type;
    key.display = display;
    key.window = target;
    key.root = X11Symbols::getInstance()->xDefaultRootWindow (display);
    key.subwindow = None;
    key.time = CurrentTime;
    key.state = state;
    key.keycode = keycode;
    key.same_screen = True;
    X11Symbols::getInstance()->xSendEvent (display, target, False,
                                           type == keyPressEvent ? KeyPressMask : KeyReleaseMask, &event);
}
} // namespace

bool passKeyToHostWindow (juce::ComponentPeer& peer, const juce::KeyPress& key)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || ! key.isValid())
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto target = hostTopLevelOf (display, (::Window) peer.getNativeHandle());
    const auto keycode = X11Symbols::getInstance()->xKeysymToKeycode (display, keySymbolOf (key));
    if (target == 0 || keycode == 0)
        return false;

    const auto state = modifierStateOf (key.getModifiers());
    sendKey (display, target, keyPressEvent, keycode, state);
    sendKey (display, target, KeyRelease, keycode, state);
    X11Symbols::getInstance()->xFlush (display);
    return true;
}
#else
bool passKeyToHostWindow (juce::ComponentPeer&, const juce::KeyPress&)
{
    return false;
}
#endif
} // namespace qv
