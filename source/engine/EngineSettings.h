#pragma once

#include "model/ParameterTable.h" // EngineSettings, LofiSettings

namespace qv
{
/** The snapshot with every value that is not finite replaced by its default: a NaN or infinity
    from a broken host, state or caller acts as the parameter's default instead of reaching the
    output. Any thread. */
EngineSettings withFiniteValues (const EngineSettings& settings) noexcept;
LofiSettings withFiniteValues (const LofiSettings& settings) noexcept;
} // namespace qv
