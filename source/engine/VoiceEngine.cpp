#include "engine/VoiceEngine.h"

#include "platform/Platform.h"

#include <cmath>

namespace qv
{
namespace
{
constexpr double maxRate = 64.0;
constexpr float stealFadeStep = 1.0f / (float) VoiceEngine::stealFadeSamples;

double semitonesToRatio (double semitones) noexcept { return std::exp2 (semitones / 12.0); }

double stepFor (double distance, float timeMs, double outputRate) noexcept
{
    return distance / juce::jmax ((double) timeMs * 0.001 * outputRate, 1.0);
}
} // namespace

//==============================================================================
void EngineVoice::startVoice (const std::shared_ptr<SampleData>& newSample, int newNote, float velocity,
                              double startSemis, double targetSemis, const EngineSettings& settings,
                              double outputRate, uint64_t stamp) noexcept
{
    sample = newSample;
    baseRatio = sample->sampleRate / outputRate;

    glideSemis = startSemis;
    glideTarget = targetSemis;
    glideStep = std::abs (targetSemis - startSemis) > 1.0e-9
                    ? stepFor (targetSemis - startSemis, settings.glideTime, outputRate)
                    : 0.0;
    startPitchDrop (settings, outputRate);

    startStamp = stamp;
    note = newNote;
    position = 0.0;
    stealGain = 1.0f;
    released = false;
    stolen = false;
    active = true;
    clearFilterStates();
    ring = {};
    nextFilterFrame = 0;
    aaCutoff = -1.0;

    stretch = settings.stretch;
    tailRemaining = -1;
    if (stretch)
        shifter.startNote ((float) semitonesToRatio (startSemis));

    velocityGain = settings.velSens * velocity + (1.0f - settings.velSens);

    startEnvelope (settings, outputRate);
    envelope.reset();
    envelope.noteOn();
}

void EngineVoice::retargetVoice (int newNote, double targetSemis, const EngineSettings& settings, double outputRate) noexcept
{
    if (! active)
        return;
    glideTarget = targetSemis;
    note = newNote;
    glideStep = stepFor (targetSemis - glideSemis, settings.glideTime, outputRate);
    startPitchDrop (settings, outputRate);
    if (released)
    {
        envelope.noteOn();
        released = false;
    }
}

void EngineVoice::releaseVoice (bool allowTail) noexcept
{
    if (! active)
        return;
    if (allowTail)
    {
        envelope.noteOff();
        released = true;
    }
    else
    {
        stolen = true;
    }
}

void EngineVoice::startPitchDrop (const EngineSettings& settings, double outputRate) noexcept
{
    dropDepth = settings.dropOn ? (double) settings.dropSemis : 0.0;
    dropOffset = 0.0;
    dropStep = dropDepth > 0.0 ? stepFor (-dropDepth, settings.dropTime, outputRate) : 0.0;
}

void EngineVoice::startEnvelope (const EngineSettings& settings, double outputRate) noexcept
{
    juce::ADSR::Parameters parameters;
    parameters.attack = settings.attack / 1000.0f;
    parameters.decay = settings.decay / 1000.0f;
    parameters.sustain = juce::jlimit (0.0f, 1.0f, settings.sustain);
    parameters.release = juce::jmax (settings.release / 1000.0f, 0.001f);
    envelope.setSampleRate (outputRate);
    envelope.setParameters (parameters);
}

void EngineVoice::designAntiAliasFilter (double rate, double sourceRate) noexcept
{
    const double cutoff = 0.45 * sourceRate / juce::jmax (rate, 1.0);
    if (aaCutoff > 0.0 && std::abs (cutoff - aaCutoff) < 0.01 * aaCutoff)
        return;
    aaCutoff = cutoff;

    const double w = juce::MathConstants<double>::twoPi * cutoff / sourceRate;
    const double cosW = std::cos (w), sinW = std::sin (w);
    for (int k = 0; k < numSections; ++k)
    {
        // Q of each pole pair of a 12th-order Butterworth low-pass.
        const double q = 1.0 / (2.0 * std::cos ((2.0 * k + 1.0) * juce::MathConstants<double>::pi / 24.0));
        const double alpha = sinW / (2.0 * q);
        const double a0 = 1.0 + alpha;
        auto& s = aaSections[(size_t) k];
        s.b0 = (1.0 - cosW) / 2.0 / a0;
        s.b1 = (1.0 - cosW) / a0;
        s.b2 = s.b0;
        s.a1 = -2.0 * cosW / a0;
        s.a2 = (1.0 - alpha) / a0;
    }
}

double EngineVoice::filterSample (int channel, double value) noexcept
{
    auto& z1 = aaZ1[(size_t) channel];
    auto& z2 = aaZ2[(size_t) channel];
    for (size_t k = 0; k < (size_t) numSections; ++k)
    {
        const auto& s = aaSections[k];
        const double y = s.b0 * value + z1[k];
        z1[k] = s.b1 * value - s.a1 * y + z2[k];
        z2[k] = s.b2 * value - s.a2 * y;
        value = y;
    }
    return value;
}

void EngineVoice::filterSamples (int upTo, const float* channel0, const float* channel1, int frameCount, bool stereo) noexcept
{
    const int last = frameCount - 1;
    for (int k = nextFilterFrame; k <= upTo; ++k)
    {
        const int frame = juce::jmin (k, last);
        const auto y = (float) filterSample (0, channel0[frame]);
        ring[0][(size_t) (k & 3)] = y;
        ring[1][(size_t) (k & 3)] = stereo ? (float) filterSample (1, channel1[frame]) : y;
    }
    nextFilterFrame = juce::jmax (nextFilterFrame, upTo + 1);
}

void EngineVoice::clearFilterStates() noexcept
{
    aaZ1 = {};
    aaZ2 = {};
}

//==============================================================================
VoiceEngine::VoiceEngine() = default;

VoiceEngine::~VoiceEngine() = default;

void VoiceEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    for (auto& voice : voices)
        voice.shifter.prepare (sampleRate);
    ratioBuffer.resize ((size_t) juce::jmax (2 * maximumBlockSize, 8192));
    batchRender.prepare (numVoices);
    pitchBend.reset ((int) std::floor (sampleRate * 0.01));
    pitchBend.setCurrentAndTargetValue (0.0);
    reset();
}

void VoiceEngine::reset() noexcept
{
    for (auto& voice : voices)
    {
        voice.active = false;
        voice.released = false;
        voice.stolen = false;
    }
    glideSourceNote = -1;
    heldNotes.clear();
    sampleClock = 0;
    lastNoteOffClock = -1000000;
    publishVoiceState();
}

//==============================================================================
// Hand-over. swapFlag guards pendingSample, pendingValid, releaseQueue and releaseCount.

bool VoiceEngine::tryTakeSwapFlag() noexcept
{
    int expected = 0;
    return swapFlag.compare_exchange_strong (expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void VoiceEngine::releaseSwapFlag() noexcept { swapFlag.store (0, std::memory_order_release); }

void VoiceEngine::setSample (std::shared_ptr<SampleData> newSample)
{
    // The audio thread holds the flag only for a few pointer moves: spin briefly, then yield.
    bool taken = tryTakeSwapFlag();
    for (int attempt = 0; attempt < 20 && ! taken; ++attempt)
        taken = tryTakeSwapFlag();
    while (! taken)
    {
        platform::yieldThread();
        taken = tryTakeSwapFlag();
    }

    // Everything replaced or retired is released here, on the message thread, once the flag is free.
    std::array<std::shared_ptr<SampleData>, releaseSlots> retired;
    auto replacedPending = std::move (pendingSample);
    pendingSample = std::move (newSample);
    pendingValid = true;
    for (int i = 0; i < releaseCount; ++i)
        retired[(size_t) i] = std::move (releaseQueue[(size_t) i]);
    releaseCount = 0;
    releaseSwapFlag();
}

void VoiceEngine::takePendingSample() noexcept
{
    if (! tryTakeSwapFlag())
        return;

    for (int i = 0; i < heldBackCount; ++i)
        retireUnderFlag (heldBackSamples[(size_t) i]);
    int kept = 0;
    for (int i = 0; i < heldBackCount; ++i)
        if (heldBackSamples[(size_t) i] != nullptr)
            heldBackSamples[(size_t) kept++] = std::move (heldBackSamples[(size_t) i]);
    heldBackCount = kept;

    if (pendingValid)
    {
        std::shared_ptr<SampleData> previous = std::move (currentSample);
        currentSample = std::move (pendingSample);
        pendingValid = false;
        retireUnderFlag (previous);
        releaseSwapFlag();
        holdBack (previous);
        return;
    }
    releaseSwapFlag();
}

void VoiceEngine::retireUnderFlag (std::shared_ptr<SampleData>& sample) noexcept
{
    if (sample == nullptr)
        return;
    // A queued reference to the same sample outlives this one: the message thread cannot empty
    // the queue while the flag is held.
    for (int i = 0; i < releaseCount; ++i)
        if (releaseQueue[(size_t) i] == sample)
        {
            sample.reset();
            return;
        }
    if (releaseCount < releaseSlots)
        releaseQueue[(size_t) releaseCount++] = std::move (sample);
}

void VoiceEngine::holdBack (std::shared_ptr<SampleData>& sample) noexcept
{
    if (sample == nullptr)
        return;
    for (int i = 0; i < heldBackCount; ++i)
        if (heldBackSamples[(size_t) i] == sample)
        {
            sample.reset();
            return;
        }
    if (heldBackCount < (int) heldBackSamples.size())
        heldBackSamples[(size_t) heldBackCount++] = std::move (sample);
    else
        sample.reset(); // overflow: the only place the audio thread may free a sample
}

void VoiceEngine::parkSampleForRelease (std::shared_ptr<SampleData>& sample) noexcept
{
    if (sample == nullptr)
        return;
    // The current sample stays owned by currentSample, so dropping this reference cannot free it.
    if (sample == currentSample)
    {
        sample.reset();
        return;
    }
    if (tryTakeSwapFlag())
    {
        retireUnderFlag (sample);
        releaseSwapFlag();
    }
    holdBack (sample);
}

//==============================================================================
// MIDI and notes

void VoiceEngine::handleMidiEvent (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 1)
        return;
    const int status = data[0] & 0xF0;
    const int data1 = numBytes > 1 ? data[1] : 0;
    const int data2 = numBytes > 2 ? data[2] : 0;

    if (status == 0x90 && data2 > 0)
    {
        noteOn (data1, (float) data2 / 127.0f);
    }
    else if (status == 0x80 || status == 0x90)
    {
        noteOff (data1);
    }
    else if (status == 0xE0)
    {
        const int value = (data2 << 7) | data1;
        pitchBend.setTargetValue ((double) (value - 8192) * (1.0 / 8192.0) * settings.pbRange);
    }
    else if (status == 0xB0 && (data1 == 123 || data1 == 120))
    {
        releaseAllVoices (data1 == 123);
        heldNotes.clear();
        glideSourceNote = -1;
    }
}

void VoiceEngine::releaseAllVoices (bool allowTail) noexcept
{
    for (auto& voice : voices)
        voice.releaseVoice (allowTail);
}

void VoiceEngine::noteOn (int note, float velocity) noexcept
{
    if (currentSample == nullptr)
        return;
    if (settings.glideMode != 0)
    {
        noteOnGlide (note, velocity);
        return;
    }

    // The held-note stack stays current in every mode, so switching to a glide mode while keys
    // are down finds them.
    heldNotes.push (note);

    if (settings.mono)
        for (auto& voice : voices)
            voice.stolen = voice.stolen || voice.active;
    else
        stealForPolyLimit();

    const double semis = note - rootNote.load();
    startNewVoice (note, velocity, semis, semis);
    lastPlayedNote.store (note);
}

void VoiceEngine::stealForPolyLimit() noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.isSounding() ? 1 : 0;

    const int limit = juce::jlimit (1, 16, settings.voices);
    for (; count >= limit; --count)
    {
        EngineVoice* victim = nullptr;
        for (auto& voice : voices)
        {
            if (! voice.isSounding())
                continue;
            if (victim == nullptr || (voice.released && ! victim->released)
                || (voice.released == victim->released && voice.startStamp < victim->startStamp))
                victim = &voice;
        }
        victim->stolen = true;
    }
}

void VoiceEngine::stealAllSounding() noexcept
{
    for (auto& voice : voices)
        if (voice.isSounding())
            voice.stolen = true;
}

void VoiceEngine::startNewVoice (int note, float velocity, double startSemis, double targetSemis) noexcept
{
    auto* voice = findVoiceToUse();
    auto previous = std::move (voice->sample);
    parkSampleForRelease (previous);
    const uint64_t stamp = noteCounter++;
    voice->startVoice (currentSample, note, velocity, startSemis, targetSemis, settings, sampleRate, stamp);
    lastVelocity.store (velocity);
}

void VoiceEngine::noteOnGlide (int note, float velocity) noexcept
{
    const int root = rootNote.load();
    const double semis = note - root;
    heldNotes.remove (note);
    const bool noKeyHeld = heldNotes.isEmpty();
    heldNotes.push (note);

    auto* held = findNewestHeldVoice();
    const bool legatoContinuation = noKeyHeld && held != nullptr && settings.glideMode == 1
                                    && sampleClock - lastNoteOffClock < (int64_t) (sampleRate * 0.04);

    if ((! noKeyHeld && held != nullptr) || legatoContinuation)
    {
        held->retargetVoice (note, semis, settings, sampleRate);
        for (auto& voice : voices)
            if (&voice != held && voice.isSounding())
                voice.stolen = true;
    }
    else
    {
        const double startSemis = settings.glideMode == 2 && glideSourceNote >= 0 ? (double) (glideSourceNote - root) : semis;
        stealAllSounding();
        startNewVoice (note, velocity, startSemis, semis);
    }

    glideSourceNote = note;
    lastPlayedNote.store (note);
}

void VoiceEngine::noteOff (int note) noexcept
{
    if (settings.glideMode != 0)
    {
        returnToHeldNote (note);
        return;
    }

    heldNotes.remove (note);
    for (auto& voice : voices)
    {
        if (! voice.isSounding() || voice.released || voice.note != note)
            continue;
        if (settings.oneShot && ! voice.sample->hasLoop)
            continue;
        voice.releaseVoice (true);
    }
}

void VoiceEngine::returnToHeldNote (int note) noexcept
{
    heldNotes.remove (note);
    if (auto* held = findNewestHeldVoice(); held != nullptr && held->note == note)
    {
        if (heldNotes.isEmpty())
        {
            held->releaseVoice (true);
            lastNoteOffClock = sampleClock;
        }
        else
        {
            const int top = heldNotes.top();
            held->retargetVoice (top, top - rootNote.load(), settings, sampleRate);
            glideSourceNote = top;
            lastPlayedNote.store (top);
        }
    }

    // Voices started before a switch into a glide mode still sound on their own keys: the key that
    // goes up releases every one of them, not only the newest voice.
    for (auto& voice : voices)
        if (voice.isSounding() && ! voice.released && voice.note == note)
            voice.releaseVoice (true);
}

EngineVoice* VoiceEngine::findVoiceToUse() noexcept
{
    EngineVoice* oldest = &voices[0];
    for (auto& voice : voices)
    {
        if (! voice.active)
            return &voice;
        if (voice.startStamp < oldest->startStamp)
            oldest = &voice;
    }
    return oldest;
}

EngineVoice* VoiceEngine::findNewestHeldVoice() noexcept
{
    EngineVoice* newest = nullptr;
    for (auto& voice : voices)
        if (voice.isSounding() && (newest == nullptr || voice.startStamp > newest->startStamp))
            newest = &voice;
    return newest;
}

void VoiceEngine::publishVoiceState() noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.active ? 1 : 0;
    activeVoiceCount.store (count);
}

//==============================================================================
// Rendering

void VoiceEngine::renderNextBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi) noexcept
{
    if (! output.hasBeenCleared())
        output.clear();

    takePendingSample();
    settings = withFiniteValues (settings);

    const int n = output.getNumSamples();
    if (n == 0)
    {
        handleEventsOfEmptyBlock (midi);
        return;
    }

    const double tune = settings.tuneCoarse + settings.tuneFine / 100.0;
    if ((int) ratioBuffer.size() < n)
        ratioBuffer.resize ((size_t) n);

    int start = 0;
    for (const auto event : midi)
    {
        const int pos = juce::jlimit (0, n, event.samplePosition);
        if (pos > start)
        {
            fillRatios (start, pos, tune);
            renderAllVoices (output, start, pos - start);
            start = pos;
        }
        handleMidiEvent (event.data, event.numBytes);
    }
    if (start < n)
    {
        fillRatios (start, n, tune);
        renderAllVoices (output, start, n - start);
    }

    sampleClock += n;
    publishVoiceState();
}

void VoiceEngine::handleEventsOfEmptyBlock (const juce::MidiBuffer& midi) noexcept
{
    // Hosts do send events in blocks of no samples (a note-off among them must not be lost): they
    // are handled as at position 0 of a block that moves no clock.
    for (const auto event : midi)
        handleMidiEvent (event.data, event.numBytes);
    publishVoiceState();
}

void VoiceEngine::fillRatios (int first, int end, double tune) noexcept
{
    for (int i = first; i < end; ++i)
        ratioBuffer[(size_t) i] = (float) semitonesToRatio (tune + pitchBend.getNextValue());
}

void VoiceEngine::renderAllVoices (juce::AudioBuffer<float>& output, int first, int count) noexcept
{
    // Until prepare has sized its storage, the batched render cannot run.
    if (renderPath == RenderPath::batched && batchRender.isPrepared())
    {
        batchRender.render (voices.data(), numVoices, ratioBuffer.data(), output, first, count);
        return;
    }
    for (auto& voice : voices)
        renderVoice (voice, output, first, count);
}

void VoiceEngine::renderVoice (EngineVoice& v, juce::AudioBuffer<float>& output, int first, int count) noexcept
{
    if (! v.active || v.sample == nullptr)
        return;

    const SampleData& source = *v.sample;
    const int frames = source.buffer.getNumSamples();
    const int last = frames - 1;
    const bool stereoSource = source.buffer.getNumChannels() > 1;
    const float* src0 = source.buffer.getReadPointer (0);
    const float* src1 = stereoSource ? source.buffer.getReadPointer (1) : src0;
    const float* ratios = ratioBuffer.data();

    if (v.stretch)
    {
        v.designAntiAliasFilter (v.baseRatio, source.sampleRate);
        v.shifter.setRatio ((float) semitonesToRatio (12.0 * std::log2 ((double) ratios[first]) + v.dropOffset + v.glideSemis));
    }
    else
    {
        const double rate0 = juce::jmin ((double) ratios[first] * semitonesToRatio (v.glideSemis + v.dropOffset) * v.baseRatio, maxRate);
        v.designAntiAliasFilter (rate0, source.sampleRate);
    }

    float* out0 = output.getWritePointer (0);
    float* out1 = output.getNumChannels() > 1 ? output.getWritePointer (1) : nullptr;
    // 2^(semitones / 12) of glide plus drop, recomputed only when they move.
    double pitchSemis = v.dropOffset + v.glideSemis;
    double pitchFactor = semitonesToRatio (pitchSemis);
    const int loopWrapAt = juce::jmin (last, (int) source.loopEnd);
    const double loopLength = (double) source.loopEnd - (double) source.loopStart;

    for (int i = first; i < first + count; ++i)
    {
        if (source.hasLoop && v.position >= loopWrapAt)
        {
            v.position = juce::jmax (v.position - loopLength, 0.0);
            // The cascade runs again from shortly before the new position so it has settled.
            v.clearFilterStates();
            v.nextFilterFrame = juce::jmax ((int) v.position - 96, 0);
        }

        const int idx = (int) v.position;
        const bool beforeEnd = idx < last;
        if (! beforeEnd)
        {
            if (! v.stretch)
            {
                v.active = false;
                return;
            }
            if (v.tailRemaining == -1)
                v.tailRemaining = 3 * v.shifter.getBaseDelay();
            if (--v.tailRemaining < 1)
            {
                v.active = false;
                return;
            }
        }

        const float env = v.envelope.getNextSample();
        if (! v.envelope.isActive())
        {
            v.active = false;
            return;
        }
        float gain = env * v.velocityGain;

        if (v.stolen)
        {
            v.stealGain -= stealFadeStep;
            if (v.stealGain <= 0.0f)
            {
                v.active = false;
                return;
            }
            gain *= v.stealGain;
        }

        float value0 = 0.0f, value1 = 0.0f;
        if (beforeEnd)
        {
            const auto t = (float) (v.position - idx);
            v.filterSamples (idx + 2, src0, src1, frames, stereoSource);
            const auto& r0 = v.ring[0];
            value0 = cubicInterpolate (t, r0[(size_t) ((idx - 1) & 3)], r0[(size_t) (idx & 3)],
                                       r0[(size_t) ((idx + 1) & 3)], r0[(size_t) ((idx + 2) & 3)]);
            if (stereoSource)
            {
                const auto& r1 = v.ring[1];
                value1 = cubicInterpolate (t, r1[(size_t) ((idx - 1) & 3)], r1[(size_t) (idx & 3)],
                                           r1[(size_t) ((idx + 1) & 3)], r1[(size_t) ((idx + 2) & 3)]);
            }
            else
            {
                value1 = value0;
            }
        }

        if (v.stretch)
        {
            const float r = v.shifter.advance();
            value0 = v.shifter.processSample (0, value0, r);
            value1 = stereoSource ? v.shifter.processSample (1, value1, r) : value0;
        }

        out0[i] += value0 * gain;
        if (out1 != nullptr)
            out1[i] += value1 * gain;

        if (v.glideStep != 0.0)
        {
            v.glideSemis += v.glideStep;
            if ((v.glideStep > 0.0 && v.glideSemis >= v.glideTarget) || (v.glideStep < 0.0 && v.glideSemis <= v.glideTarget))
            {
                v.glideSemis = v.glideTarget;
                v.glideStep = 0.0;
            }
        }

        if (v.dropStep != 0.0)
        {
            v.dropOffset += v.dropStep;
            if (v.dropOffset <= -v.dropDepth)
            {
                v.dropOffset = -v.dropDepth;
                v.dropStep = 0.0;
            }
        }

        if (beforeEnd)
        {
            if (v.stretch)
            {
                v.position += v.baseRatio;
            }
            else
            {
                if (const double semis = v.dropOffset + v.glideSemis; semis != pitchSemis)
                {
                    pitchSemis = semis;
                    pitchFactor = semitonesToRatio (semis);
                }
                v.position += juce::jmin ((double) ratios[i] * pitchFactor * v.baseRatio, maxRate);
            }
        }
    }
}
} // namespace qv
