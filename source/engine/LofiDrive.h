#pragma once

namespace qv
{
/** The drive's constants for one block (see LofiProcessor): per sample
    y = tanh (k·x); asymmetric: y = tanh (lift·y) · liftNorm, lift and liftNorm [1] where y > 0,
    else [0]; extra: y += ((tanh ((y + bias)·g) − t0) · extraScale − y) · extraAmount;
    out = (y · norm − x) · wet + x. */
struct DriveCurve
{
    float k, norm, wet;
    bool asymmetric;
    float lift[2], liftNorm[2];
    bool extra;
    float bias, g, t0, extraScale, extraAmount;
};

/** The curve for a drive d in (0, 1] (the drive's percentage over 100). Any thread. */
DriveCurve makeDriveCurve (float d) noexcept;

/** The drive over n samples in place, vector by vector on the best SIMD target of the running CPU. Its
    tanh is tanh's odd Taylor series below 0.1 and (1 − e) / (1 + e), e = exp (−2|x|), above, each
    in float, with an exp of its own of about an ulp that every target computes alike. Audio
    thread. */
void driveSamples (const DriveCurve& curve, float* data, int n) noexcept;
} // namespace qv
