/*
 * Reduces the part of a sample under each screen column to its lowest and highest value, and turns
 * power-on progress into a number of columns. column works out the frames a column covers, then
 * reads the audio itself for shorter views or the precomputed overview for long ones, where
 * scanning each frame would cost too much.
 */
#include "editor/waveform/WaveformTrace.h"

#include "engine/ChannelMean.h"

#include <algorithm>
#include <cmath>

namespace qv::trace
{
namespace
{
ColumnRange fromAudio (const juce::AudioBuffer<float>& buffer, double a, double b)
{
    const int frames = buffer.getNumSamples();
    const int f0 = std::clamp ((int) a, 0, frames - 1);
    // At least one frame is read even when a column is narrower than a frame: 10.2 to 10.7 gives
    // frame 10 alone.
    const int f1 = std::max (std::min ((int) b + 1, frames), f0 + 1);

    ColumnRange range;
    for (int f = f0; f < f1; ++f)
    {
        const float v = channelMean (buffer, f);
        range.lo = std::min (range.lo, v);
        range.hi = std::max (range.hi, v);
    }
    return range;
}

ColumnRange fromOverview (const std::vector<float>& overview, double a, double b, double frames)
{
    ColumnRange range;
    // An overview too short to hold a pair per bucket gives a flat line instead of a read past its
    // end.
    if (overview.size() < (size_t) overviewBuckets * 2)
        return range;

    const int k0 = std::clamp ((int) (a / frames * overviewBuckets), 0, overviewBuckets - 1);
    const int k1 = std::max (std::min ((int) (b / frames * overviewBuckets), overviewBuckets - 1), k0);
    for (int k = k0; k <= k1; ++k)
    {
        // Buckets are stored as pairs, the lowest value first and the highest after it.
        range.lo = std::min (range.lo, overview[(size_t) (2 * k)]);
        range.hi = std::max (range.hi, overview[(size_t) (2 * k + 1)]);
    }
    return range;
}
} // namespace

std::optional<ColumnRange> column (const SampleData& sample, const WaveformView& view, int i, int n)
{
    const double frames = (double) sample.buffer.getNumSamples();
    if (frames < 1.0 || sample.buffer.getNumChannels() < 1 || n < 1)
        return std::nullopt;

    const double a = i * view.getLength() / n + view.getStart();
    const double b = (i + 1) * view.getLength() / n + view.getStart();
    if (a >= frames)
        return std::nullopt;

    return view.getLength() > overviewAboveFrames ? fromOverview (sample.overview, a, b, frames)
                                                  : fromAudio (sample.buffer, a, b);
}

int revealedColumns (float powerOnProgress, int n)
{
    const int revealed = (int) std::nearbyint ((powerOnProgress - 0.16f) / 0.84f * (float) n);
    return std::clamp (revealed, 0, n);
}
} // namespace qv::trace
