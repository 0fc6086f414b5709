/*
 * Picks a sustain loop by loudness and smooths the jump from its end back to its start.
 * findAutomaticLoop takes the last window reaching a fifth of the peak RMS as the loop end, steps
 * back for the start, and has findNearestZeroCrossing adjust both. crossfadeLoop is a separate
 * step that rewrites the buffer in place, so a second run would fade the audio again.
 */
#include "engine/SustainLoop.h"

#include "engine/ChannelMean.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv
{
namespace
{
/** Loudness of overlapping 2048-frame windows starting every 1024 frames. */
std::vector<float> windowLoudness (const juce::AudioBuffer<float>& buffer)
{
    const int length = buffer.getNumSamples();
    const int numWindows = juce::jmax ((length - 2048) / 1024, 1);
    std::vector<float> rms ((size_t) numWindows);

    for (int w = 0; w < numWindows; ++w)
    {
        double sum = 0.0;

        for (int k = 0; k < 2048; ++k)
        {
            // Clamping the index repeats the last frame when the buffer is shorter than one
            // window.
            const double x = channelMean (buffer, juce::jmin (w * 1024 + k, length - 1));
            sum += x * x;
        }

        rms[(size_t) w] = (float) std::sqrt (sum / 2048.0);
    }

    return rms;
}
} // namespace

int findNearestZeroCrossing (const SampleData& sample, int position, int radius)
{
    const auto& buffer = sample.buffer;
    const int numFrames = buffer.getNumSamples();
    const int centre = position < 1 ? 1 : juce::jmin (numFrames - 2, position);

    if (radius < 1)
        return centre;

    const auto channelSum = [&buffer] (int frame) {
        float sum = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            sum += buffer.getSample (ch, frame);

        return sum;
    };

    const auto isRisingCrossing = [&] (int c) {
        // The range check comes first because the search can step past either end of the buffer.
        return c >= 1 && c < numFrames && channelSum (c - 1) <= 0.0f && channelSum (c) > 0.0f;
    };

    for (int i = 0; i < radius; ++i)
    {
        if (isRisingCrossing (centre + i))
            return centre + i;

        if (isRisingCrossing (centre - i))
            return centre - i;
    }

    return centre;
}

std::optional<LoopFrames> findAutomaticLoop (const SampleData& copy)
{
    const int length = copy.buffer.getNumSamples();
    const double sampleRate = copy.sampleRate;

    if (length < (int) (sampleRate * 0.25))
        return {};

    const auto rms = windowLoudness (copy.buffer);
    const float peak = *std::max_element (rms.begin(), rms.end());

    if (peak < 0.00001f)
        return {};

    const float threshold = 0.2f * peak;
    int lastLoud = 0;

    for (int w = (int) rms.size() - 1; w >= 0; --w)
    {
        if (rms[(size_t) w] >= threshold)
        {
            lastLoud = w;
            break;
        }
    }

    const int radius = (int) (sampleRate * 0.05);
    // Window w ends at (w + 2) * 1024: window 10 covers 10240 to 12287, so the search centres on
    // 12288, or on 92 % of the length if smaller.
    const int end = findNearestZeroCrossing (copy, juce::jmin ((lastLoud + 2) * 1024, (int) (length * 0.92)), radius);
    const int start = juce::jmax (
        findNearestZeroCrossing (copy, end - juce::jmin (end / 2, (int) (sampleRate * 0.15)), radius),
        (int) (length * 0.05));

    if (end - start < (int) (sampleRate * 0.04))
        return {};

    return LoopFrames { start, end };
}

void crossfadeLoop (juce::AudioBuffer<float>& buffer, LoopFrames loop, double sampleRate) noexcept
{
    // Capping n at loop.start keeps the source index from going negative. At 48 kHz, a loop from
    // 9600 to 16800 gives min (1800, 960, 9600) = 960 frames.
    const int n = juce::jmin ((loop.end - loop.start) / 4, (int) (sampleRate * 0.02), loop.start);

    if (n < 9)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);

        for (int k = 0; k < n; ++k)
        {
            const float t = (float) k / (float) n;
            auto& target = data[loop.end - n + k];
            // By the last k the target is almost wholly the frame before loop.start, so loop.start
            // follows on from it.
            target = (1.0f - t) * target + t * data[loop.start - n + k];
        }
    }
}
} // namespace qv
