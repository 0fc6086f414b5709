#pragma once

namespace qv
{
/** The 4-point cubic read of the frames in a row of filtered frames: for each i < count,
    out[i] = cubicInterpolate (t[i], row[s], row[s + 1], row[s + 2], row[s + 3]) with s = readAt[i],
    on the best SIMD target of the running CPU, the same to the bit. Audio thread. */
void interpolateRow (const float* row, const int* readAt, const float* t, int count, float* out) noexcept;
} // namespace qv
