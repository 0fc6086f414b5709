#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** The folder holding presets, factory content and (by default) the library file:
    QUORVEL_CONTENT_DIR when set, else the roaming app-data folder + "Application Support/Velmira/Quorvel".
    Not created here, and looked up afresh on every call. */
juce::File getContentDirectory();

/** QUORVEL_LIBRARY_FILE as a file when set, else an empty file (the store then uses its default). */
juce::File getLibraryFileFromEnvironment();
} // namespace qv
