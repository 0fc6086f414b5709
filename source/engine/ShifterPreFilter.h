#pragma once

namespace qv
{
/** One channel of a stretch shifter's pre-filter over a chunk of samples: the blend towards its
    target and four one-pole low-pass stages, the blended result written into the delay line. */
struct PreFilterChannel
{
    const float* input; // the chunk's samples
    float* line;        // the delay line, lineSize slots
    int lineSize;
    int write;       // slot of the first sample; left at the slot after the last
    float state[5];  // blend, stage 1 to 4; left as after the last sample
    float blendCoef; // per-sample smoothing of the blend
    float target[2]; // blend target before sample `change`, and from it on
    float coef[2];   // low-pass coefficient likewise
    int change;      // the chunk's length when nothing changes
};

/** The pre-filter of every channel over n samples (at most 64), several channels side by side on
    the best SIMD target of the running CPU: per channel the same arithmetic, to the bit, as
        blend += (target − blend) · blendCoef;  stage1 += (x − stage1) · coef;  … stage4;
        line[write++] = x + (stage4 − x) · blend.
    Audio thread. */
void preFilterChannels (PreFilterChannel* channels, int numChannels, int n) noexcept;
} // namespace qv
