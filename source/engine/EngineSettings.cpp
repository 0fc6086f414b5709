/*
 * Replaces each NaN or infinite float in a settings snapshot with that field's default, found by
 * walking parameterTable. Finite values pass through unchanged, even out of range.
 */
#include "engine/EngineSettings.h"

#include <cmath>

namespace qv
{
namespace
{
void replaceIfNotFinite (float& value, float fallback) noexcept
{
    if (! std::isfinite (value))
        value = fallback;
}

/** Only float fields can hold a value that is not finite. */
template <typename Settings>
Settings withFiniteFloats (Settings settings) noexcept
{
    constexpr Settings defaults;
    // One table serves both settings types: get_if skips fields of the other type and non-float
    // ones.
    for (const auto& definition : parameterTable)
        if (const auto* member = std::get_if<float Settings::*> (&definition.field))
            replaceIfNotFinite (settings.*(*member), defaults.*(*member));
    return settings;
}
} // namespace

EngineSettings withFiniteValues (const EngineSettings& settings) noexcept
{
    return withFiniteFloats (settings);
}

LofiSettings withFiniteValues (const LofiSettings& settings) noexcept
{
    return withFiniteFloats (settings);
}
} // namespace qv
