#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** Fade curve numbers, as stored in SampleEdits::fadeInCurve and fadeOutCurve. */
enum FadeCurve : int
{
    linearFade = 0,
    exponentialFade = 1,
    logarithmicFade = 2,
    sCurveFade = 3,
    equalPowerFade = 4
};

constexpr int numFadeCurves = 5;

/** "Linear", "Exp", "Log", "S-Curve" or "Equal Pwr"; any other number names "Linear". Any thread. */
juce::String getFadeCurveName (int curve);

/** Gain of a fade curve at position x in 0..1; unknown curves are linear. Any thread. */
float getFadeGain (int curve, float x) noexcept;
} // namespace qv
