/*
 * Steps a level through attack, decay, sustain and release by adding or subtracting a fixed amount
 * per sample. The note calls choose the stage, and fill() hands the buffer to one stage after
 * another until it is full or the envelope is idle. The stage functions change stage themselves
 * through goToNextStage(), so a single call can cross several stages.
 */
#include "engine/AdsrEnvelope.h"

#include <algorithm>

namespace qv
{
void AdsrEnvelope::setParameters (const Parameters& newParameters) noexcept
{
    parameters = newParameters;
    recalculateRates();
}

void AdsrEnvelope::noteOn() noexcept
{
    // A rate that is not positive means the stage is skipped: it is -1 for a time of zero, and the
    // decay's is 0 when sustain is 1, as there is nothing to fall.
    if (attackRate > 0.0f)
    {
        stage = Stage::attack;
    }
    else if (decayRate > 0.0f)
    {
        level = 1.0f;
        stage = Stage::decay;
    }
    else
    {
        level = parameters.sustain;
        stage = Stage::sustain;
    }
}

void AdsrEnvelope::noteOff() noexcept
{
    if (stage == Stage::idle)
        return;
    if (parameters.release > 0.0f)
    {
        // Measured from the present level, so the release takes its full time wherever it starts:
        // from 0.5 over 0.1 s at 44.1 kHz it falls by 0.5 / 4410 a sample.
        releaseRate = (float) (level / (parameters.release * sampleRate));
        stage = Stage::release;
    }
    else
    {
        reset();
    }
}

float AdsrEnvelope::getNextSample() noexcept
{
    float next = 0.0f;
    return fill (&next, 1) == 1 ? next : level;
}

int AdsrEnvelope::fill (float* levels, int count) noexcept
{
    int done = 0;
    while (done < count)
    {
        switch (stage)
        {
            // The only early way out. A release that ends on its first sample adds 0 to done, but
            // it has made the stage idle, so the loop still ends here.
            case Stage::idle: return done;
            case Stage::attack: done += fillAttack (levels + done, count - done); break;
            case Stage::decay: done += fillDecay (levels + done, count - done); break;
            case Stage::sustain:
                // Read afresh on each call, so a new sustain setting takes effect as a step,
                // without a ramp.
                level = parameters.sustain;
                std::fill (levels + done, levels + count, level);
                return count;
            case Stage::release: done += fillRelease (levels + done, count - done); break;
        }
    }
    return done;
}

int AdsrEnvelope::fillAttack (float* levels, int count) noexcept
{
    float l = level;
    for (int i = 0; i < count; ++i)
    {
        l += attackRate;
        // Rounding seldom lands on 1 exactly, so the level is pinned there and the decay starts
        // from a known value.
        if (l >= 1.0f)
        {
            level = 1.0f;
            levels[i] = 1.0f;
            goToNextStage();
            return i + 1;
        }
        levels[i] = l;
    }
    level = l;
    return count;
}

int AdsrEnvelope::fillDecay (float* levels, int count) noexcept
{
    const float sustain = parameters.sustain;
    float l = level;
    for (int i = 0; i < count; ++i)
    {
        l -= decayRate;
        if (l <= sustain)
        {
            level = sustain;
            levels[i] = sustain;
            goToNextStage();
            return i + 1;
        }
        levels[i] = l;
    }
    level = l;
    return count;
}

int AdsrEnvelope::fillRelease (float* levels, int count) noexcept
{
    float l = level;
    for (int i = 0; i < count; ++i)
    {
        l -= releaseRate;
        if (l <= 0.0f)
        {
            // The sample on which the level reaches zero is already silent: the envelope ends.
            goToNextStage();
            return i;
        }
        levels[i] = l;
    }
    level = l;
    return count;
}

void AdsrEnvelope::recalculateRates() noexcept
{
    const auto rateFor = [this] (float distance, float seconds) {
        return seconds > 0.0f ? (float) (distance / (seconds * sampleRate)) : -1.0f;
    };
    attackRate = rateFor (1.0f, parameters.attack);
    decayRate = rateFor (1.0f - parameters.sustain, parameters.decay);
    releaseRate = rateFor (parameters.sustain, parameters.release);

    // The running stage may have lost its step under the new rates and would then never reach its
    // end, so it is left now. A decay already at or below the new sustain level has nowhere to
    // fall and moves on too.
    if ((stage == Stage::attack && attackRate <= 0.0f)
        || (stage == Stage::decay && (decayRate <= 0.0f || level <= parameters.sustain))
        || (stage == Stage::release && releaseRate <= 0.0f))
        goToNextStage();
}

void AdsrEnvelope::goToNextStage() noexcept
{
    if (stage == Stage::attack)
        stage = decayRate > 0.0f ? Stage::decay : Stage::sustain;
    else if (stage == Stage::decay)
        stage = Stage::sustain;
    else if (stage == Stage::release)
        reset();
}
} // namespace qv
