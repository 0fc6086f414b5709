/*
 * Gives the display name and gain of a numbered fade curve, both falling back to linear.
 */
#include "engine/FadeCurves.h"

#include <cmath>

namespace qv
{
juce::String getFadeCurveName (int curve)
{
    switch (curve)
    {
        case exponentialFade: return "Exp";
        case logarithmicFade: return "Log";
        case sCurveFade: return "S-Curve";
        case equalPowerFade: return "Equal Pwr";
        default: return "Linear";
    }
}

float getFadeGain (int curve, float x) noexcept
{
    // Nothing clamps x, so callers keep it in 0..1. At 0.5 the cases give 0.25, 0.71, 0.5, 0.71
    // and 0.5.
    switch (curve)
    {
        case exponentialFade: return x * x;
        case logarithmicFade: return std::sqrt (x);
        case sCurveFade: return (3.0f - 2.0f * x) * x * x;
        case equalPowerFade: return std::sin (x * 1.5707964f);
        default: return x;
    }
}
} // namespace qv
