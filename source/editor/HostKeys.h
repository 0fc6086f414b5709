#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
/** Keeps the keyboard with the host while the window is not being typed into: only an open text
    field of the window keeps the keyboard focus, and keys that nothing of the window uses go on to
    the host's window.

    A control that kept the focus after a click would take it back from the text field clicked
    next: JUCE's window restores the component that had the focus when the window last lost the X
    keyboard focus as soon as the X server hands the focus back, and with a quick click that news
    arrives after the field has opened. */
class HostKeys : private juce::FocusChangeListener,
                 private juce::KeyListener
{
public:
    explicit HostKeys (juce::Component& window);
    ~HostKeys() override;

    /** Listens for keys at the top of the window's hierarchy, where every key nothing used arrives;
        to be called whenever the window's parents change. */
    void followHierarchy();

    /** A key that nothing of the window used: to the host's window. A key that comes straight back
        from the host (a host passing keys on to its plug-in) is swallowed instead. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

private:
    static constexpr juce::uint32 bounceMs = 25;

    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& window;
    juce::Component::SafePointer<juce::Component> listenedTo;
    juce::KeyPress lastPassed;
    juce::uint32 lastPassedAt = 0;
};
} // namespace qv
