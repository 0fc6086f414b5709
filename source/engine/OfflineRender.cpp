#include "engine/OfflineRender.h"

#include "engine/LofiProcessor.h"
#include "engine/Units.h"
#include "engine/VoiceEngine.h"

#include <cmath>

namespace qv
{
namespace
{
constexpr double renderRate = 48000.0;
constexpr int blockSize = 512;
constexpr float quietThreshold = 0.0001f;
constexpr int quietRunToStop = 4800;         // 100 ms
constexpr int minimumBeforeEarlyStop = 2400; // 50 ms
constexpr int tailAfterLastLoud = 480;
constexpr int endFade = 96;
constexpr double maxNoteSeconds = 30.0;
constexpr double loopedNoteSeconds = 2.0;

/** Playback rate of the note relative to the sample's own speed. */
double playbackRate (const OfflineRenderRequest& r)
{
    if (r.engine.stretch)
        return 1.0;
    const double semitones = r.note - r.rootNote + r.engine.tuneCoarse + r.engine.tuneFine / 100.0;
    const double rate = semitonesToRatio (semitones);
    return rate >= 1.0e-6 ? rate : 1.0e-6;
}

/** Seconds of output it takes to play sourceSeconds of the sample at rate, when the pitch first
    falls linearly (in semitones) by dropSemis over dropSeconds and then stays down. */
double secondsToPlay (double sourceSeconds, double rate, double dropSemis, double dropSeconds)
{
    if (dropSemis <= 0.0)
        return sourceSeconds / rate;

    // During the drop the rate is rate * 2^(-dropSemis * t / (12 * dropSeconds)); its integral over
    // t is what the drop consumes of the source.
    const double falloff = dropSemis * std::log (2.0) / (12.0 * dropSeconds);
    const double consumedDuringDrop = rate * (1.0 - std::exp (-falloff * dropSeconds)) / falloff;
    if (sourceSeconds <= consumedDuringDrop)
        return -std::log (1.0 - sourceSeconds * falloff / rate) / falloff;

    const double droppedRate = rate * semitonesToRatio (-dropSemis);
    return dropSeconds + (sourceSeconds - consumedDuringDrop) / droppedRate;
}

/** How long the key is held: the looped hold, or as long as the sample takes to play out (with a
    pitch drop slowing it down) plus 20 ms. */
double noteLengthSeconds (const OfflineRenderRequest& r)
{
    const auto& sample = *r.sample;
    if (sample.hasLoop)
        return loopedNoteSeconds;

    const double sourceSeconds = sample.buffer.getNumSamples() / sample.sampleRate;
    const bool drops = r.engine.dropOn && r.engine.dropSemis > 0 && ! r.engine.stretch;
    // The engine runs a drop shorter than one sample in one sample.
    const double dropSeconds = juce::jmax ((double) r.engine.dropTime * 0.001, 1.0 / renderRate);
    const double played = secondsToPlay (sourceSeconds, playbackRate (r), drops ? r.engine.dropSemis : 0.0, dropSeconds);
    const double length = played + 0.02;
    return length < maxNoteSeconds ? length : maxNoteSeconds; // also catches a NaN from broken settings
}

double totalSeconds (const OfflineRenderRequest& r, double noteSeconds)
{
    const double total = r.engine.release / 1000.0 + noteSeconds + 5.0;
    if (! (total >= 1.0))
        return 1.0;
    return juce::jmin (total, r.maxSeconds);
}

float outputGain (float decibels)
{
    // The parameter's default for a NaN or infinity: neither may reach the output.
    return decibelsToGain (std::isfinite (decibels) ? decibels : 0.0f);
}

float blockPeak (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (block.hasBeenCleared())
        return 0.0f;
    return juce::jmax (block.getMagnitude (0, 0, numSamples), block.getMagnitude (1, 0, numSamples));
}

/** Index one past the last sample at or above the quiet threshold in the first `length`
    samples, or 0 when there is none. */
int endOfSound (const juce::AudioBuffer<float>& buffer, int length)
{
    for (int i = length; --i >= 0;)
        if (std::abs (buffer.getSample (0, i)) >= quietThreshold || std::abs (buffer.getSample (1, i)) >= quietThreshold)
            return i + 1;
    return 0;
}

void fadeOutEnd (juce::AudioBuffer<float>& buffer, int end)
{
    const int fade = juce::jmin (end, endFade);
    for (int i = 0; i < fade; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, end - 1 - i, buffer.getSample (c, end - 1 - i) * ((float) i / (float) fade));
}
} // namespace

juce::AudioBuffer<float> renderNoteOffline (const OfflineRenderRequest& original, int& renderedLength)
{
    // Broken engine settings act as their defaults for the note length as well as for the sound.
    auto request = original;
    request.engine = withFiniteValues (original.engine);

    renderedLength = 0;
    if (request.sample == nullptr || request.sample->buffer.getNumSamples() == 0)
        return juce::AudioBuffer<float> (2, 0);

    // The engine holds 40 voices with their pitch shifters: too big for the stack.
    auto engine = std::make_unique<VoiceEngine>();
    engine->prepare (renderRate, blockSize);
    engine->setSample (request.sample);
    engine->rootNote.store (juce::jlimit (0, 127, request.rootNote));
    engine->settings = request.engine;

    auto lofi = std::make_unique<LofiProcessor>();
    lofi->prepare (renderRate, (juce::uint32) blockSize, 2);

    const double noteSeconds = noteLengthSeconds (request);
    const int noteOffAt = (int) (noteSeconds * renderRate);
    const int totalSamples = (int) (totalSeconds (request, noteSeconds) * renderRate);
    const float gain = outputGain (request.outputGainDb);
    const bool mayStopEarly = request.engine.oneShot && ! request.sample->hasLoop;
    const int note = request.note & 0x7F;

    juce::AudioBuffer<float> result (2, totalSamples + blockSize);
    result.clear();
    juce::AudioBuffer<float> scratch (2, blockSize);
    juce::MidiBuffer midi;

    int pos = 0, quietRun = 0;
    bool offSent = false, heard = false;
    while (pos < totalSamples)
    {
        midi.clear();
        if (pos == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        if (! offSent && pos <= noteOffAt && noteOffAt < pos + blockSize)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), noteOffAt - pos);
            offSent = true;
        }

        scratch.clear();
        engine->renderNextBlock (scratch, midi);
        lofi->process (scratch, request.lofi);
        scratch.applyGain (gain);

        const int n = juce::jmin (blockSize, result.getNumSamples() - pos);
        for (int c = 0; c < 2; ++c)
            result.copyFrom (c, pos, scratch, c, 0, n);
        pos += n;

        quietRun += n;
        if (blockPeak (scratch, n) >= quietThreshold)
        {
            quietRun = 0;
            heard = true;
        }

        // A one-shot plays to its end whatever the key does, so it may stop before the note-off,
        // but only once it has sounded: leading silence or a slow attack is not the end.
        if (quietRun >= quietRunToStop && (offSent || (mayStopEarly && heard && pos > minimumBeforeEarlyStop)))
            break;
    }

    const int lastLoud = endOfSound (result, pos);
    if (lastLoud == 0)
        return result;

    const int end = juce::jmin (lastLoud + tailAfterLastLoud, pos);
    fadeOutEnd (result, end);
    renderedLength = end;
    return result;
}
} // namespace qv
