#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qv
{
class QuorvelEditor;

/** The editor's second drop path, for a file or a text dragged out of another program's session.
    Each callback does nothing once its editor is gone. No input reaches it yet. */
struct SessionDropCallbacks
{
    QuorvelEditor* owner = nullptr;
    std::function<void (const juce::File&)> onFile;
    std::function<void (const juce::String&)> onText;
};
} // namespace qv
