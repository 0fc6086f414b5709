#pragma once

// Samples for the screen's tests, written to real files and loaded through the processor, and a
// waveform at its design size with mouse and wheel events of its own.
#include "EditorTestSupport.h"
#include "TestFiles.h"

#include "editor/waveform/CrtWaveform.h"

namespace qv::test
{
/** Writes the audio as a WAV file in the folder and loads it; whether the load worked. */
inline bool loadAudio (QuorvelProcessor& processor, const TempFolder& folder, const juce::String& fileName,
                       const juce::AudioBuffer<float>& audio, double rate, int bits = 24)
{
    const auto file = folder.file (fileName);
    return writeWav (file, audio, rate, bits) && processor.loadSampleFile (file).wasOk();
}

/** A waveform at the cabinet's design size (its screen 696 x 355 units from (7, 6)). */
struct WaveformFixture : ::testing::Test
{
    static constexpr double rate = 48000.0;
    static constexpr int frames = 48000;

    WaveformFixture() { waveform.setSize (710, 367); }

    bool loadSeconds (const juce::String& name = "tone.wav", int length = frames, float level = 0.5f)
    {
        return loadAudio (processor, folder, name, makeSine (440.0, rate, length, level), rate);
    }

    /** The x of a frame on the whole view of the 1-second sample. */
    static float xOf (double frame) { return 7.0f + (float) (frame / frames * 696.0); }

    void press (float x, float y = 20.0f) { waveform.mouseDown (mouseEventOn (waveform, { x, y }, 1)); }
    void move (float x, float y = 20.0f) { waveform.mouseDrag (mouseEventOn (waveform, { x, y }, 1)); }
    void release (float x, float y = 20.0f) { waveform.mouseUp (mouseEventOn (waveform, { x, y }, 1)); }

    void dragFromTo (float from, float to)
    {
        press (from);
        move ((from + to) / 2.0f);
        move (to);
        release (to);
    }

    void wheel (float x, float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        waveform.mouseWheelMove (mouseEventOn (waveform, { x, 100.0f }, 0), details);
    }

    TempFolder folder;
    QuorvelProcessor processor;
    CrtWaveform waveform { processor };
};
} // namespace qv::test
