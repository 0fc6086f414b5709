#pragma once

namespace qv
{
/** The 4-point cubic read of frames that the batch cascade left in one of its lanes: for each
    i < count, out[i] = cubicInterpolate (t[i], lane[s], lane[s + stride], lane[s + 2 stride],
    lane[s + 3 stride]) with s = readAt[i] * stride, on the best SIMD target of the running CPU,
    the same to the bit. Audio thread. */
void interpolateLane (const float* lane, int stride, const int* readAt, const float* t, int count, float* out) noexcept;
} // namespace qv
