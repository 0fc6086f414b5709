#pragma once

namespace qv
{
/** 4-point Catmull-Rom interpolation between p1 (t = 0) and p2 (t = 1). Any thread. */
inline float cubicInterpolate (float t, float p0, float p1, float p2, float p3) noexcept
{
    const float c1 = (p2 - p0) * 0.5f;
    const float c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const float c3 = 1.5f * (p1 - p2) + (p3 - p0) * 0.5f;
    return ((c3 * t + c2) * t + c1) * t + p1;
}
} // namespace qv
