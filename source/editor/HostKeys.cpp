/*
 * Listens to focus changes on the desktop, to take focus off the window's controls, and to keys at
 * its current top-level component, to pass them to the host, until the destructor ends both.
 */
#include "editor/HostKeys.h"

#include "editor/HostWindowKeys.h"

namespace qv
{
HostKeys::HostKeys (juce::Component& windowToServe) : window (windowToServe)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

HostKeys::~HostKeys()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    if (listenedTo != nullptr)
        listenedTo->removeKeyListener (this);
}

void HostKeys::followHierarchy()
{
    auto* top = window.getTopLevelComponent();
    if (top == listenedTo.getComponent())
        return;

    // Null when the old top was deleted first, along with its listener list.
    if (listenedTo != nullptr)
        listenedTo->removeKeyListener (this);
    listenedTo = top;
    top->addKeyListener (this);
}

void HostKeys::globalFocusChanged (juce::Component* focused)
{
    if (focused != nullptr && window.isParentOf (focused) && dynamic_cast<juce::TextEditor*> (focused) == nullptr)
        focused->giveAwayKeyboardFocus();
}

bool HostKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;

    // Unsigned subtraction keeps the interval right when the counter wraps. A key passed at 1000
    // and back at 1010 is swallowed; at 1025 it is passed again.
    const auto now = juce::Time::getMillisecondCounter();
    if (key == lastPassed && now - lastPassedAt < bounceMs)
        return true;

    if (! passKeyToHostWindow (*peer, key))
        return false;
    lastPassed = key;
    lastPassedAt = now;
    return true;
}
} // namespace qv
