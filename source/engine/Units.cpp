/*
 * Turns decibels into linear gain: 20 dB gives 10, NaN 0.
 */
#include "engine/Units.h"

namespace qv
{
float decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}
} // namespace qv
