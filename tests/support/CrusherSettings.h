#pragma once

#include "engine/EngineSettings.h"

namespace qv::test
{
/** The lofi stage's crusher alone: everything else at its default (no drive, the mix fully wet,
    both filters off). At the default rate of 48 kHz a 48 kHz stage holds no samples. */
inline LofiSettings crusherOnly (int bits, bool hard, float rate = 48000.0f)
{
    LofiSettings s;
    s.on = true;
    s.bits = bits;
    s.hardBits = hard;
    s.rate = rate;
    return s;
}
} // namespace qv::test
