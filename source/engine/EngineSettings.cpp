/*
 * Makes settings snapshots fit for arithmetic by swapping each NaN or infinite float for its
 * default. Both overloads work on a copy, so the caller's snapshot stays as it was, and integers
 * and switches pass through unchanged.
 */
#include "engine/EngineSettings.h"

#include <cmath>

namespace qv
{
namespace
{
// Only finiteness is checked, not range: a finite but extreme value is kept.
void replaceIfNotFinite (float& value, float fallback) noexcept
{
    if (! std::isfinite (value))
        value = fallback;
}
} // namespace

EngineSettings withFiniteValues (const EngineSettings& settings) noexcept
{
    // A default-constructed snapshot supplies the fallbacks, so they follow the initialisers in
    // the struct.
    const EngineSettings defaults;
    auto clean = settings;
    replaceIfNotFinite (clean.attack, defaults.attack);
    replaceIfNotFinite (clean.decay, defaults.decay);
    replaceIfNotFinite (clean.sustain, defaults.sustain);
    replaceIfNotFinite (clean.release, defaults.release);
    replaceIfNotFinite (clean.tuneFine, defaults.tuneFine);
    replaceIfNotFinite (clean.glideTime, defaults.glideTime);
    replaceIfNotFinite (clean.dropTime, defaults.dropTime);
    replaceIfNotFinite (clean.velSens, defaults.velSens);
    return clean;
}

LofiSettings withFiniteValues (const LofiSettings& settings) noexcept
{
    const LofiSettings defaults;
    auto clean = settings;
    replaceIfNotFinite (clean.drive, defaults.drive);
    // A NaN rate becomes 26040, for example.
    replaceIfNotFinite (clean.rate, defaults.rate);
    replaceIfNotFinite (clean.mix, defaults.mix);
    replaceIfNotFinite (clean.highPassHz, defaults.highPassHz);
    replaceIfNotFinite (clean.lowPassHz, defaults.lowPassHz);
    return clean;
}
} // namespace qv
