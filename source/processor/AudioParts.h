#pragma once

// What QuorvelProcessor's audio callback uses. Only the processor's own sources (and the tests'
// view of its members) include it: the voice engine and the character stage stay out of
// QuorvelProcessor.h and so out of everything that merely talks to the processor.
#include "engine/LofiProcessor.h"
#include "engine/VoiceEngine.h"
#include "processor/Parameters.h"

#include <atomic>

namespace qv
{
/** What the audio thread uses: the engine, the character stage, the output gain and the
    parameters' raw values. The reverse switch's changes from other threads wait here for the timer. */
struct AudioParts
{
    VoiceEngine engine;
    LofiProcessor lofi;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoother;
    RawParameterValues params;
    std::atomic<bool> reversePending { false };
};
} // namespace qv
