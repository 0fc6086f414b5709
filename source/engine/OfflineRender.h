#pragma once

#include "engine/EngineSettings.h"
#include "engine/SampleData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace qv
{
/** One note to render offline, with the settings the live sound path would use. */
struct OfflineRenderRequest
{
    std::shared_ptr<SampleData> sample; // the playback copy to render
    int rootNote = 60;
    int note = 60;
    EngineSettings engine;
    LofiSettings lofi;
    float outputGainDb = 0.0f;
    double maxSeconds = 60.0; // upper bound of the rendered length
};

/** Renders one note through a private voice engine, lofi module and output gain at 48 kHz in
    512-sample blocks, exactly as the live chain would play it; stops after the note has fallen
    quiet, trims the tail and fades out the last 96 samples.

    Returns a stereo buffer whose first renderedLength samples are valid; renderedLength is 0 when
    there was nothing to render or the note never became audible. Message thread (or any thread:
    it touches nothing shared). */
juce::AudioBuffer<float> renderNoteOffline (const OfflineRenderRequest& request, int& renderedLength);
} // namespace qv
