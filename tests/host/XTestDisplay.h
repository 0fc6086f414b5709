#pragma once

#include <dlfcn.h>

namespace qv::host
{
/** A connection of the tests' own to the X server in DISPLAY, with libX11 and the XTEST extension
    loaded at run time, as JUCE loads libX11: the tests link neither. */
class XTestDisplay
{
public:
    using Display = void;
    using Window = unsigned long;

    XTestDisplay();
    ~XTestDisplay();

    XTestDisplay (const XTestDisplay&) = delete;
    XTestDisplay& operator= (const XTestDisplay&) = delete;

    /** Null when there is no X server or libX11. */
    Display* get() const noexcept { return display; }

    /** Looks a function of libX11 or of XTEST up by name; null when either is missing. */
    template <typename Function>
    void findX11 (const char* name, Function& function) const
    {
        find (x11, name, function);
    }
    template <typename Function>
    void findXTest (const char* name, Function& function) const
    {
        find (xtst, name, function);
    }

    /** Waits until the X server has handled every request sent. */
    void flush() const;

private:
    template <typename Function>
    static void find (void* library, const char* name, Function& function)
    {
        function = library != nullptr ? reinterpret_cast<Function> (dlsym (library, name)) : nullptr;
    }

    void* x11 = nullptr;
    void* xtst = nullptr;
    Display* display = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    int (*sync) (Display*, int) = nullptr;
};
} // namespace qv::host
