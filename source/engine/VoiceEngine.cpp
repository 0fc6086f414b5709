#include "engine/VoiceEngine.h"

#include "engine/Units.h"
#include "engine/VoiceRender.h"

#include <algorithm>
#include <cmath>

namespace qv
{
//==============================================================================
VoiceEngine::VoiceEngine() = default;

VoiceEngine::~VoiceEngine() = default;

void VoiceEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    for (auto& voice : voices)
        voice.shifter.prepare (sampleRate);
    pitch.ratios.resize ((size_t) juce::jmax (2 * maximumBlockSize, 8192));
    batchRender.prepare (numVoices);
    pitch.bend.reset ((int) std::floor (sampleRate * 0.01));
    pitch.bend.setCurrentAndTargetValue (0.0);
    reset();
}

void VoiceEngine::reset() noexcept
{
    for (auto& voice : voices)
    {
        voice.active = false;
        voice.released = false;
        voice.stolen = false;
    }
    notes.glideSourceNote = -1;
    notes.heldNotes.clear();
    notes.sampleClock = 0;
    notes.lastNoteOffClock = -1000000;
    publishVoiceState();
}

void VoiceEngine::setSample (std::shared_ptr<SampleData> newSample)
{
    handOver.offer (std::move (newSample));
}

void VoiceEngine::renderNextBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi) noexcept
{
    if (! output.hasBeenCleared())
        output.clear();

    handOver.takeOffered();
    settings = withFiniteValues (settings);

    const int n = output.getNumSamples();
    if (n == 0)
    {
        handleEventsOfEmptyBlock (midi);
        return;
    }

    const double tune = settings.tuneCoarse + settings.tuneFine / 100.0;
    if ((int) pitch.ratios.size() < n)
        pitch.ratios.resize ((size_t) n);

    int start = 0;
    for (const auto event : midi)
    {
        const int pos = juce::jlimit (0, n, event.samplePosition);
        if (pos > start)
        {
            fillRatios (start, pos, tune);
            renderAllVoices (output, start, pos - start);
            start = pos;
        }
        handleMidiEvent (event.data, event.numBytes);
    }
    if (start < n)
    {
        fillRatios (start, n, tune);
        renderAllVoices (output, start, n - start);
    }

    notes.sampleClock += n;
    publishVoiceState();
}

void VoiceEngine::handleEventsOfEmptyBlock (const juce::MidiBuffer& midi) noexcept
{
    // Hosts do send events in blocks of no samples (a note-off among them must not be lost): they
    // are handled as at position 0 of a block that moves no clock.
    for (const auto event : midi)
        handleMidiEvent (event.data, event.numBytes);
    publishVoiceState();
}

void VoiceEngine::fillRatios (int first, int end, double tune) noexcept
{
    int i = first;
    for (; i < end && pitch.bend.isSmoothing(); ++i)
        pitch.ratios[(size_t) i] = (float) semitonesToRatio (tune + pitch.bend.getNextValue());
    // Once the bend rests, every sample has the same ratio.
    if (i < end)
        std::fill (pitch.ratios.begin() + i, pitch.ratios.begin() + end,
                   (float) semitonesToRatio (tune + pitch.bend.getNextValue()));
}

void VoiceEngine::renderAllVoices (juce::AudioBuffer<float>& output, int first, int count) noexcept
{
    // Both paths give the same output, so a segment the batched one has no room for (a stretched
    // voice whose source runs more than about a hundred frames per output sample, or an engine
    // not yet prepared) goes the per-voice way.
    if (renderPath == RenderPath::batched && batchRender.canRender (voices.data(), numVoices))
    {
        batchRender.render (voices.data(), numVoices, pitch.ratios.data(), output, first, count);
        return;
    }
    for (auto& voice : voices)
        renderVoice (voice, pitch.ratios.data(), output, first, count);
}

void VoiceEngine::publishVoiceState() noexcept
{
    activeVoiceCount.store (countActiveVoices (voices));
}
} // namespace qv
