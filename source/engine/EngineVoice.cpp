/*
 * Sets up a voice's state for the start, retarget and release of a note. Times in milliseconds
 * become per-sample steps for the glide and pitch drop, and seconds for the envelope. A voice must
 * be started first, since retargeting and releasing ignore an inactive one.
 */
#include "engine/EngineVoice.h"

#include "engine/Units.h"

#include <cmath>

namespace qv
{
namespace
{
// 12 semitones over 100 ms at 48000 Hz give 12 / 4800 = 0.0025 per sample. The one-sample floor
// turns a zero time into a single full step instead of a division by zero.
double stepFor (double distance, float timeMs, double outputRate) noexcept
{
    return distance / juce::jmax ((double) timeMs * 0.001 * outputRate, 1.0);
}
} // namespace

void EngineVoice::startVoice (const std::shared_ptr<SampleData>& newSample, int newNote, float velocity,
                              double startSemis, double targetSemis, const EngineSettings& settings, double outputRate,
                              uint64_t stamp) noexcept
{
    sample = newSample;
    baseRatio = sample->sampleRate / outputRate;

    glide.semis = startSemis;
    glide.target = targetSemis;
    glide.step = std::abs (targetSemis - startSemis) > 1.0e-9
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
    antiAlias.clearStates();
    filtered = {};
    antiAlias.forgetDesign();

    stretch = settings.stretch;
    tailRemaining = -1;
    if (stretch)
        shifter.startNote ((float) semitonesToRatio (startSemis));

    // At velSens 0.5 and velocity 0.4 the gain is 0.2 + 0.5 = 0.7; at velSens 0 velocity has no
    // effect.
    velocityGain = settings.velSens * velocity + (1.0f - settings.velSens);

    startEnvelope (settings, outputRate);
    envelope.reset();
    envelope.noteOn();
}

void EngineVoice::retargetVoice (int newNote, double targetSemis, const EngineSettings& settings, double outputRate) noexcept
{
    if (! active)
        return;
    glide.target = targetSemis;
    note = newNote;
    // Measured from the current pitch, so a retarget during a glide takes the full glide time
    // again without a jump.
    glide.step = stepFor (targetSemis - glide.semis, settings.glideTime, outputRate);
    startPitchDrop (settings, outputRate);
    // Only a released voice restarts its envelope; a held one carries on legato.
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
        // The voice stays active for its fade, but isSounding() turns false at once.
        stolen = true;
    }
}

void EngineVoice::startPitchDrop (const EngineSettings& settings, double outputRate) noexcept
{
    drop.depth = settings.dropOn ? (double) settings.dropSemis : 0.0;
    drop.offset = 0.0;
    // The step is negative because the offset falls from 0 to -depth.
    drop.step = drop.depth > 0.0 ? stepFor (-drop.depth, settings.dropTime, outputRate) : 0.0;
}

void EngineVoice::startEnvelope (const EngineSettings& settings, double outputRate) noexcept
{
    AdsrEnvelope::Parameters parameters;
    parameters.attack = settings.attack / 1000.0f;
    parameters.decay = settings.decay / 1000.0f;
    parameters.sustain = juce::jlimit (0.0f, 1.0f, settings.sustain);
    parameters.release = juce::jmax (settings.release / 1000.0f, 0.001f);
    envelope.setSampleRate (outputRate);
    envelope.setParameters (parameters);
}
} // namespace qv
