#pragma once

#include <array>
#include <cstddef>

namespace qv
{
/** The band-limiting low-pass in front of a voice's read position: a 12th-order Butterworth as six
    double-precision biquad sections (transposed direct form II), one state set per channel.
    Plain data, so a routine can run the cascades of many voices side by side. Audio thread. */
struct AntiAliasCascade
{
    static constexpr int numSections = 6;

    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    using ChannelState = std::array<double, numSections>;

    std::array<Section, numSections> sections {};
    std::array<ChannelState, 2> z1 {}, z2 {};
    double cutoff = -1.0; // Hz of the current design; -1 = none

    /** Designs the sections for a playback rate (source frames per output sample); redesigns only
        on a cutoff change of 1 % or more. */
    void design (double rate, double sourceRate) noexcept;

    /** One value through the six sections of one channel. */
    double process (int channel, double value) noexcept
    {
        auto& s1 = z1[(std::size_t) channel];
        auto& s2 = z2[(std::size_t) channel];
        for (std::size_t k = 0; k < (std::size_t) numSections; ++k)
        {
            const auto& s = sections[k];
            const double y = s.b0 * value + s1[k];
            s1[k] = s.b1 * value - s.a1 * y + s2[k];
            s2[k] = s.b2 * value - s.a2 * y;
            value = y;
        }
        return value;
    }

    /** Zeroes the states of both channels; the design stays. */
    void clearStates() noexcept
    {
        z1 = {};
        z2 = {};
    }

    /** Forgets the design too, so the next design call always computes one. */
    void forgetDesign() noexcept { cutoff = -1.0; }
};
} // namespace qv
