/*
 * Computes the coefficients of six low-pass biquads that share one cutoff and differ in Q, leaving
 * the filter states as they are.
 */
#include "engine/AntiAliasCascade.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace qv
{
void AntiAliasCascade::design (double rate, double sourceRate) noexcept
{
    // Rates up to 1 share the highest cutoff, 21.6 kHz for a 48 kHz source; at rate 2 it halves to
    // 10.8 kHz.
    const double newCutoff = 0.45 * sourceRate / juce::jmax (rate, 1.0);
    if (cutoff > 0.0 && std::abs (newCutoff - cutoff) < 0.01 * cutoff)
        return;
    cutoff = newCutoff;

    const double w = juce::MathConstants<double>::twoPi * newCutoff / sourceRate;
    const double cosW = std::cos (w), sinW = std::sin (w);
    for (int k = 0; k < numSections; ++k)
    {
        // Q of each pole pair of a 12th-order Butterworth low-pass.
        const double q = 1.0 / (2.0 * std::cos ((2.0 * k + 1.0) * juce::MathConstants<double>::pi / 24.0));
        const double alpha = sinW / (2.0 * q);
        const double a0 = 1.0 + alpha;
        auto& s = sections[(size_t) k];
        s.b0 = (1.0 - cosW) / 2.0 / a0;
        s.b1 = (1.0 - cosW) / a0;
        s.b2 = s.b0;
        s.a1 = -2.0 * cosW / a0;
        s.a2 = (1.0 - alpha) / a0;
    }
}
} // namespace qv
