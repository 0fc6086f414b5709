/*
 * Turns a source sample and the user's edits into the copy that is played, leaving the source
 * untouched. The steps run in a fixed order: trim, reverse, fade, then find and smooth the loop,
 * so each works on the audio as the earlier ones left it. Positions in the copy therefore differ
 * from those in the source; the layout returned with the copy holds what mapLoopToSource needs to
 * convert loop points back. When no edit changes the audio, the shared_ptr overload can hand out
 * the source itself.
 */
#include "processor/PlaybackSample.h"

#include <algorithm>
#include <cmath>

namespace qv
{
namespace
{
struct FrameRange
{
    int start = 0;
    int length = 1;
};

/** Trim range in frames of the source. Non-finite trims count as unset, and values are clamped
    while still double so that huge ones never reach an int conversion. */
FrameRange trimmedRange (double trimStart, double trimEnd, int numFrames) noexcept
{
    // Needs numFrames of at least 1. The start stops at the last frame and the end lies at least
    // one frame later, so the range is never empty: with 1000 frames, trims 5000 and 200 give
    // start 999 and length 1.
    const int start = std::isfinite (trimStart) && trimStart >= 0.0
                          ? (int) std::min (trimStart, (double) (numFrames - 1))
                          : 0;
    const int end = std::isfinite (trimEnd) && trimEnd > 0.0
                        ? (int) juce::jlimit ((double) (start + 1), (double) numFrames, trimEnd)
                        : numFrames;
    return { start, end - start };
}

/** Frames of a fade, clamped to 0..length; non-finite lengths count as no fade. */
int fadeFrames (float ms, double sampleRate, int length) noexcept
{
    if (! std::isfinite (ms))
        return 0;

    // 10 ms at 48000 Hz is 480 frames. Negative times give 0, and so does anything shorter than
    // one frame, as the fraction is cut off.
    return (int) juce::jlimit (0.0, (double) length, (double) ms * 0.001 * sampleRate);
}

/** A copy of source's scalars and overview with frames [start, start + length) of its audio. */
std::shared_ptr<SampleData> copyFrames (const SampleData& source, FrameRange range)
{
    // The range must lie inside the source. The source's loop fields are left out on purpose of
    // the build: the caller sets them when it has found a loop for this copy. The overview still
    // describes the untrimmed source.
    auto copy = std::make_shared<SampleData>();
    const int numChannels = source.buffer.getNumChannels();
    copy->buffer.setSize (numChannels, range.length);

    for (int ch = 0; ch < numChannels; ++ch)
        copy->buffer.copyFrom (ch, 0, source.buffer, ch, range.start, range.length);

    copy->sampleRate = source.sampleRate;
    copy->name = source.name;
    copy->path = source.path;
    copy->bitsPerSample = source.bitsPerSample;
    copy->numChannels = source.numChannels;
    copy->rootNote = source.rootNote;
    copy->overview = source.overview;
    return copy;
}

void reverseFrames (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        std::reverse (data, data + buffer.getNumSamples());
    }
}

// Both fades must fit the buffer, which fadeFrames ensures. A linear fade-in of 4 frames gives 0,
// 0.25, 0.5 and 0.75, and the fifth frame is unchanged. The fade-out counts back from the last
// frame, which becomes silent. Where the two overlap, their gains multiply.
void applyFades (juce::AudioBuffer<float>& buffer, int fadeIn, int fadeInCurve, int fadeOut, int fadeOutCurve) noexcept
{
    const int length = buffer.getNumSamples();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);

        for (int i = 0; i < fadeIn; ++i)
            data[i] *= getFadeGain (fadeInCurve, juce::jlimit (0.0f, 1.0f, (float) i / (float) fadeIn));

        for (int i = 0; i < fadeOut; ++i)
            data[length - 1 - i] *= getFadeGain (fadeOutCurve, juce::jlimit (0.0f, 1.0f, (float) i / (float) fadeOut));
    }
}

// Frames of the playback copy; end is one past the last looped frame, as crossfadeLoop treats it.
struct Loop
{
    int start = 0;
    int end = 0;
};

constexpr int shortestManualLoop = 256;

/** The manual loop points mapped into the playback copy (mirrored when it is reversed); nothing
    when the result is shorter than 256 frames. Computed in 64 bits: the points come from outside. */
std::optional<Loop> mapManualLoop (const PlaybackEdits& edits, FrameRange range, bool reversed) noexcept
{
    const auto m1 = (juce::int64) edits.manualLoopStart - range.start;
    const auto m2 = (juce::int64) edits.manualLoopEnd - range.start;
    const auto length = (juce::int64) range.length;

    // Reversing swaps the roles of the two points. With a trim start of 1000 and a length of
    // 10000, points 3000 and 5000 map to 2000 and 4000 forwards, and to 6000 and 8000 reversed.
    const auto start = juce::jlimit ((juce::int64) 0, length - 1, reversed ? length - m2 : m1);
    const auto endRaw = reversed ? length - m1 : m2;
    // The end stays at or below length - 2 in all but the tiniest copies. Points in the wrong
    // order make the difference below negative, so they are rejected like a short loop.
    const auto end = endRaw < 0 ? (juce::int64) 0 : juce::jmin (endRaw, juce::jmax (length - 2, (juce::int64) 1));

    if (end - start < shortestManualLoop)
        return {};

    return Loop { (int) start, (int) end };
}

// Needs at least one channel. Channels are averaged with their signs, so opposite phases cancel
// and count as quiet.
float channelMean (const juce::AudioBuffer<float>& buffer, int frame) noexcept
{
    float sum = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        sum += buffer.getSample (ch, frame);

    return sum / (float) buffer.getNumChannels();
}

/** Loudness of overlapping 2048-frame windows starting every 1024 frames. */
std::vector<float> windowLoudness (const juce::AudioBuffer<float>& buffer)
{
    const int length = buffer.getNumSamples();
    // 10240 frames give 8 windows, the last covering frames 7168 to 9215. A short buffer still
    // gets one, so the caller can take a maximum.
    const int numWindows = juce::jmax ((length - 2048) / 1024, 1);
    std::vector<float> rms ((size_t) numWindows);

    for (int w = 0; w < numWindows; ++w)
    {
        double sum = 0.0;

        for (int k = 0; k < 2048; ++k)
        {
            // In a buffer shorter than one window the last frame is repeated instead of reading
            // past the end.
            const double x = channelMean (buffer, juce::jmin (w * 1024 + k, length - 1));
            sum += x * x;
        }

        rms[(size_t) w] = (float) std::sqrt (sum / 2048.0);
    }

    return rms;
}

/** The sustain loop found from the copy's loudness: it ends at the last loud window and starts
    about 150 ms earlier, both on rising zero crossings. */
std::optional<Loop> findAutomaticLoop (const SampleData& copy)
{
    const int length = copy.buffer.getNumSamples();
    const double sampleRate = copy.sampleRate;

    // Audio under a quarter of a second gets no automatic loop.
    if (length < (int) (sampleRate * 0.25))
        return {};

    const auto rms = windowLoudness (copy.buffer);
    const float peak = *std::max_element (rms.begin(), rms.end());

    // Practically silent audio has no loud part to loop.
    if (peak < 0.00001f)
        return {};

    // Loud means at least a fifth of the peak, about 14 dB below it. The loudest window itself
    // passes, so the search below finds one.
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
    // (lastLoud + 2) * 1024 is where that window ends, held to 92% of the length to stay clear of
    // the tail. For 48000 loud frames at 48000 Hz, window 43 ends at 46080, so the search starts
    // at 44160 and looks less than 2400 frames either way.
    const int end = findNearestZeroCrossing (copy, juce::jmin ((lastLoud + 2) * 1024, (int) (length * 0.92)), radius);
    // Steps back 150 ms, or half of end if that is less, and keeps out of the first 5% of the
    // copy. With end at 44160 the search starts at 36960.
    const int start = juce::jmax (findNearestZeroCrossing (copy, end - juce::jmin (end / 2, (int) (sampleRate * 0.15)), radius),
                                  (int) (length * 0.05));

    // The two searches may have moved the points towards each other; less than 40 ms is given up.
    if (end - start < (int) (sampleRate * 0.04))
        return {};

    return Loop { start, end };
}

/** Fades the frames before the loop end into the frames before the loop start, so that playing on
    from the end at the start continues the waveform. The two ranges never overlap. */
void crossfadeLoop (juce::AudioBuffer<float>& buffer, Loop loop, double sampleRate) noexcept
{
    // Limiting n to loop.start keeps the read before the start inside the buffer. A loop from
    // 36960 to 44160 at 48000 Hz allows 1800, 960 and 36960 frames, so 960 are blended.
    const int n = juce::jmin ((loop.end - loop.start) / 4, (int) (sampleRate * 0.02), loop.start);

    // Also covers a loop starting at frame 0, which has nothing before it to blend in.
    if (n < 9)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);

        for (int k = 0; k < n; ++k)
        {
            // t rises from 0 to just under 1, so the last frame before the end is almost the one
            // before the start, and the jump to the start follows on from it.
            const float t = (float) k / (float) n;
            auto& target = data[loop.end - n + k];
            target = (1.0f - t) * target + t * data[loop.start - n + k];
        }
    }
}
} // namespace

// Unknown numbers are named "Linear", matching getFadeGain, which plays them as a linear fade.
juce::String getFadeCurveName (int curve)
{
    switch (curve)
    {
        case exponentialFade: return "Exp";
        case logarithmicFade: return "Log";
        case sCurveFade:      return "S-Curve";
        case equalPowerFade:  return "Equal Pwr";
        default:              return "Linear";
    }
}

// Expects x in 0..1; callers here clamp it. The curves start at 0 and end at 1 and differ in
// between: at 0.5 they give 0.25, 0.707, 0.5, 0.707 and, for linear, 0.5.
float getFadeGain (int curve, float x) noexcept
{
    switch (curve)
    {
        case exponentialFade: return x * x;
        case logarithmicFade: return std::sqrt (x);
        case sCurveFade:      return (3.0f - 2.0f * x) * x * x;
        case equalPowerFade:  return std::sin (x * 1.5707964f);
        default:              return x;
    }
}

int findNearestZeroCrossing (const SampleData& sample, int position, int radius)
{
    const auto& buffer = sample.buffer;
    const int numFrames = buffer.getNumSamples();
    // Keeps away from frame 0, because a crossing is judged together with the frame before it.
    const int centre = position < 1 ? 1 : juce::jmin (numFrames - 2, position);

    if (radius < 1)
        return centre;

    const auto channelSum = [&buffer] (int frame)
    {
        // Only the sign matters, so the channels are added without dividing by their number.
        float sum = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            sum += buffer.getSample (ch, frame);

        return sum;
    };

    const auto isRisingCrossing = [&] (int c)
    {
        // The bounds are tested first, so the search may run past either end of the buffer without
        // reading there.
        return c >= 1 && c < numFrames && channelSum (c - 1) <= 0.0f && channelSum (c) > 0.0f;
    };

    // Searches outwards, later frame first, so it wins a tie. The radius is exclusive: 3 tests
    // offsets 0, 1 and 2. With no crossing found, the clamped position itself is returned.
    for (int i = 0; i < radius; ++i)
    {
        if (isRisingCrossing (centre + i))
            return centre + i;

        if (isRisingCrossing (centre - i))
            return centre - i;
    }

    return centre;
}

PlaybackBuild buildPlaybackSample (const SampleData& source, const PlaybackEdits& edits)
{
    const int numFrames = source.buffer.getNumSamples();

    // trimmedRange needs at least one frame, so an empty source is copied as it is.
    if (numFrames < 1)
        return { std::make_shared<SampleData> (source), { true, 0, 0, edits.reversed } };

    const auto range = trimmedRange (edits.trimStart, edits.trimEnd, numFrames);
    auto copy = copyFrames (source, range);

    // Reversing comes before the fades, so the fade-in shapes what is heard first in either
    // direction.
    if (edits.reversed)
        reverseFrames (copy->buffer);

    applyFades (copy->buffer,
                fadeFrames (edits.fadeInMs, source.sampleRate, range.length), edits.fadeInCurve,
                fadeFrames (edits.fadeOutMs, source.sampleRate, range.length), edits.fadeOutCurve);

    // build shares ownership of copy, so the crossfade and loop fields written below also show in
    // the returned result.
    PlaybackBuild build { copy, { true, range.start, range.length, edits.reversed } };

    if (! edits.loopOn)
        return build;

    std::optional<Loop> loop;

    if (edits.manualLoopValid)
        loop = mapManualLoop (edits, range, edits.reversed);

    // Reached without valid manual points and also when they map to too short a loop. The search
    // sees the trimmed, reversed and faded audio.
    if (! loop)
        loop = findAutomaticLoop (*copy);

    if (! loop)
        return build;

    // The copy is not published yet, so it can take the crossfade itself.
    crossfadeLoop (copy->buffer, *loop, source.sampleRate);
    copy->hasLoop = true;
    copy->loopStart = loop->start;
    copy->loopEnd = loop->end;
    return build;
}

PlaybackBuild buildPlaybackSample (const std::shared_ptr<SampleData>& source, const PlaybackEdits& edits)
{
    const int numFrames = source->buffer.getNumSamples();
    // The minimum of 1 only satisfies trimmedRange; numFrames > 0 below still sends an empty
    // source to the other overload.
    const auto range = trimmedRange (edits.trimStart, edits.trimEnd, juce::jmax (1, numFrames));
    const bool audioUnchanged = numFrames > 0 && range.start == 0 && range.length == numFrames && ! edits.reversed
                                && ! edits.loopOn
                                && fadeFrames (edits.fadeInMs, source->sampleRate, range.length) == 0
                                && fadeFrames (edits.fadeOutMs, source->sampleRate, range.length) == 0;

    // Sharing the source saves a copy of the audio. A source with a loop of its own is not shared,
    // because the loop would come along although loopOn is off.
    if (audioUnchanged && ! source->hasLoop)
        return { source, { true, 0, numFrames, false } };

    return buildPlaybackSample (*source, edits);
}

// Undoes the mapping of mapManualLoop apart from its clamping: with trimStart 1000, length 10000
// and reversed set, loop 6000 to 8000 becomes 3000 to 5000 again. Reversal swaps start and end, so
// the result stays in ascending order.
LoopRegion mapLoopToSource (const PlaybackLayout& layout, int loopStart, int loopEnd) noexcept
{
    const auto trimStart = (double) layout.trimStart;

    if (layout.reversed)
        return { true, layout.length - loopEnd + trimStart, layout.length - loopStart + trimStart };

    return { true, loopStart + trimStart, loopEnd + trimStart };
}
} // namespace qv
