#pragma once

#include "editor/waveform/WaveformHandles.h"

#include <juce_graphics/juce_graphics.h>

namespace qv
{
/** Everything one paint of the screen shows. */
struct CrtScene
{
    SampleState state = SampleState::none;
    uint64_t sampleGeneration = 0;
    juce::String sampleName;
    const SampleData* sample = nullptr; // the decoded sample while one is loaded
    HandleValues shown;
    HandlePositions handles;
    int fadeInCurve = 0;
    int fadeOutCurve = 0;
    bool reversed = false;
    float powerOnProgress = 1.0f;
};

/** Whether two scenes paint the same screen (samples compared by their generation and identity). */
bool operator== (const CrtScene& a, const CrtScene& b) noexcept;
inline bool operator!= (const CrtScene& a, const CrtScene& b) noexcept
{
    return ! (a == b);
}

/** Paints the screen of a waveform component of width x height units: bezel and glass, then the
    missing or empty screen, or the power-on line, or the trace with its trims, fades, loop, reverse
    mark and zoom bar, the scanlines and the power-on glow. */
void paintCrt (juce::Graphics& g, int width, int height, const CrtScene& scene, const WaveformView& view);

/** The rectangle inside the bezel in which the screen draws. */
juce::Rectangle<float> crtScreenArea (int width, int height) noexcept;

/** The strip along the top of the screen that the screen's own marks leave free for the texts
    written over it: right of the fade-in handle of a whole sample without a fade, left of the
    reverse mark (and so of the fade-out handle), above the trace at full scale. */
juce::Rectangle<int> crtFreeTopBand (int width, int height);
} // namespace qv
