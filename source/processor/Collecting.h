#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** Where collected samples go (into its child "Collected"): QUORVEL_COLLECT_DIR when set, else the
    music folder + "Quorvel Library". Looked up afresh on every call. Any thread but the audio thread. */
juce::File getCollectDirectory();
} // namespace qv
