#pragma once

#include <juce_core/juce_core.h>

// What the library panel's own buttons and rows say on the status line.
namespace qv::library
{
inline constexpr const char* imported = "LIBRARY IMPORTED";
inline constexpr const char* rescanned = "LIBRARY RESCANNED";
inline constexpr const char* removed = "REMOVED FROM LIBRARY / FILE KEPT ON DISK";
inline constexpr const char* cleared = "LIBRARY CLEARED / FILES KEPT ON DISK";
inline constexpr const char* confirmClear = "CLEAR LIBRARY? CLICK SURE? TO CONFIRM";

/** The first right-click on a sample's row: "REMOVE " and its name in capitals, "? RIGHT-CLICK AGAIN". */
juce::String confirmRemove (const juce::String& sampleName);
/** "TOKEN BANKED / " and the collected copy's file name in capitals. */
juce::String banked (const juce::String& collectedPath);
} // namespace qv::library
