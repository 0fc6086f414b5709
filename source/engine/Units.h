#pragma once

#include <cmath>

namespace qv
{
/** Gain from decibels: 10^(dB / 20), and exactly 0 at or below -100 dB. Any thread. */
float decibelsToGain (float decibels) noexcept;

/** Frequency ratio of an interval: 2^(semitones / 12). Inline: the voices call it per sample.
    Any thread. */
inline double semitonesToRatio (double semitones) noexcept
{
    return std::exp2 (semitones / 12.0);
}
} // namespace qv
