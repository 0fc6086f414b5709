#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qv
{
/** The mean of every channel at one frame: the sample as a mono reading sees it. */
inline float channelMean (const juce::AudioBuffer<float>& buffer, int frame) noexcept
{
    float sum = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        sum += buffer.getSample (c, frame);
    return sum / (float) buffer.getNumChannels();
}
} // namespace qv
