/*
 * Turns a source sample and its edits into the sample to be played: trim, reverse, fades, then the
 * loop, in that order. The later steps count frames within the trimmed and possibly reversed copy,
 * so the manual loop points, given in source frames, are converted first. The overload taking a
 * shared pointer decides whether a copy is needed at all and otherwise hands over to the one that
 * builds it. The layout returned with the sample lets mapLoopToSource turn loop positions back
 * into source frames.
 */
#include "engine/PlaybackSample.h"

#include "engine/FadeCurves.h"
#include "engine/SustainLoop.h"

#include <algorithm>
#include <cmath>
#include <optional>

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
    // Stopping at numFrames - 1 leaves at least one frame to play, which needs numFrames to be 1
    // or more.
    const int start = std::isfinite (trimStart) && trimStart >= 0.0 ? (int) std::min (trimStart, (double) (numFrames - 1))
                                                                    : 0;
    // An end at or before the start gives one frame: start 100 with trimEnd 50 ends at 101. A
    // trimEnd of zero or less means the end of the source.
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

    // Fractions of a frame are dropped: 2 ms at 44100 Hz is 88.2, so 88 frames. A negative time
    // gives 0.
    return (int) juce::jlimit (0.0, (double) length, (double) ms * 0.001 * sampleRate);
}

/** A copy of source's scalars and overview with frames [start, start + length) of its audio. */
std::shared_ptr<SampleData> copyFrames (const SampleData& source, FrameRange range)
{
    auto copy = std::make_shared<SampleData>();
    const int numChannels = source.buffer.getNumChannels();
    copy->buffer.setSize (numChannels, range.length);

    for (int ch = 0; ch < numChannels; ++ch)
        copy->buffer.copyFrom (ch, 0, source.buffer, ch, range.start, range.length);

    // The loop fields are left out, because their positions would refer to the untrimmed source.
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

// Fades that overlap multiply in the shared frames. A fade of 0 frames skips its loop, so the
// division by its length is never reached.
void applyFades (juce::AudioBuffer<float>& buffer, int fadeIn, int fadeInCurve, int fadeOut, int fadeOutCurve) noexcept
{
    const int length = buffer.getNumSamples();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);

        for (int i = 0; i < fadeIn; ++i)
            data[i] *= getFadeGain (fadeInCurve, juce::jlimit (0.0f, 1.0f, (float) i / (float) fadeIn));

        // Runs inwards from the last frame: with fadeOut 4 the last frame takes the curve at 0,
        // the one before it at 0.25.
        for (int i = 0; i < fadeOut; ++i)
            data[length - 1 - i] *= getFadeGain (fadeOutCurve, juce::jlimit (0.0f, 1.0f, (float) i / (float) fadeOut));
    }
}

constexpr int shortestManualLoop = 256;

/** The manual loop points mapped into the playback copy (mirrored when it is reversed); nothing
    when the result is shorter than 256 frames. Computed in 64 bits: the points come from outside. */
std::optional<LoopFrames> mapManualLoop (const PlaybackEdits& edits, FrameRange range, bool reversed) noexcept
{
    // With range.start 100 and length 1000, points 200 and 700 become 100 and 600, or 400 and 900
    // when reversed.
    const auto m1 = (juce::int64) edits.manualLoopStart - range.start;
    const auto m2 = (juce::int64) edits.manualLoopEnd - range.start;
    const auto length = (juce::int64) range.length;

    const auto start = juce::jlimit ((juce::int64) 0, length - 1, reversed ? length - m2 : m1);
    const auto endRaw = reversed ? length - m1 : m2;
    const auto end = endRaw < 0 ? (juce::int64) 0 : juce::jmin (endRaw, juce::jmax (length - 2, (juce::int64) 1));

    // Points in the wrong order give a negative length and are refused here too.
    if (end - start < shortestManualLoop)
        return {};

    return LoopFrames { (int) start, (int) end };
}

} // namespace

PlaybackBuild buildPlaybackSample (const SampleData& source, const PlaybackEdits& edits)
{
    const int numFrames = source.buffer.getNumSamples();

    // Must come before trimmedRange, whose clamps need at least one frame.
    if (numFrames < 1)
        return { std::make_shared<SampleData> (source), { true, 0, 0, edits.reversed } };

    const auto range = trimmedRange (edits.trimStart, edits.trimEnd, numFrames);
    auto copy = copyFrames (source, range);

    // Reversing before the fades puts the fade-in on the frames heard first.
    if (edits.reversed)
        reverseFrames (copy->buffer);

    applyFades (copy->buffer, fadeFrames (edits.fadeInMs, source.sampleRate, range.length), edits.fadeInCurve,
                fadeFrames (edits.fadeOutMs, source.sampleRate, range.length), edits.fadeOutCurve);

    // The build shares ownership of the copy, so the loop written to it below shows in the
    // returned sample.
    PlaybackBuild build { copy, { true, range.start, range.length, edits.reversed } };

    if (! edits.loopOn)
        return build;

    std::optional<LoopFrames> loop;

    if (edits.manualLoopValid)
        loop = mapManualLoop (edits, range, edits.reversed);

    // Also the fallback when the manual loop was too short.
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
    const auto range = trimmedRange (edits.trimStart, edits.trimEnd, juce::jmax (1, numFrames));
    const bool audioUnchanged = numFrames > 0 && range.start == 0 && range.length == numFrames && ! edits.reversed
                                && ! edits.loopOn && fadeFrames (edits.fadeInMs, source->sampleRate, range.length) == 0
                                && fadeFrames (edits.fadeOutMs, source->sampleRate, range.length) == 0;

    // A source carrying its own loop is copied even if its audio is unchanged, since sharing it
    // would keep that loop with loopOn off.
    if (audioUnchanged && ! source->hasLoop)
        return { source, { true, 0, numFrames, false } };

    return buildPlaybackSample (*source, edits);
}

LoopRegion mapLoopToSource (const PlaybackLayout& layout, int loopStart, int loopEnd) noexcept
{
    const auto trimStart = (double) layout.trimStart;

    // Mirroring swaps the ends: with length 1000 and trimStart 100, loop 400 to 900 maps back to
    // 200 to 700.
    if (layout.reversed)
        return { true, layout.length - loopEnd + trimStart, layout.length - loopStart + trimStart };

    return { true, loopStart + trimStart, loopEnd + trimStart };
}
} // namespace qv
