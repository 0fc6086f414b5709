#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// Reading the files that users' folders, presets, states and libraries name. Only regular files
// are ever opened: a FIFO blocks the open until someone writes to it, and a device such as
// /dev/zero never ends, so either would hang or exhaust the host. Whole-file reads also stop at a
// bound that the caller chooses for its kind of file. Any thread but the audio thread.
namespace qv::platform
{
/** True when the path names a regular file once links are followed: not a folder, FIFO, socket
    or device. */
bool isRegularFile (const juce::File& file);

/** A stream over a regular file, or null when the path names anything else or cannot be opened.
    The open never waits: the file is opened without blocking and checked once it is open, so a
    FIFO put in its place a moment earlier is refused as well. */
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);

/** The bytes of a regular file of at most maxBytes bytes. Fails with "File not found: ", "Not a
    regular file: ", "File too large (over N): " or "Could not read ", each followed by the full
    path. */
juce::Result readRegularFile (const juce::File& file, juce::int64 maxBytes, std::string& bytes);

/** The whole of a regular file of at most maxBytes bytes, decoded as juce::File::loadFileAsString
    decodes it. Fails with "File not found: ", "Not a regular file: ", "File too large (over N): "
    or "Could not read ", each followed by the full path. */
juce::Result readRegularTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text);
} // namespace qv::platform
