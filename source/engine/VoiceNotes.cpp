/*
 * Turns MIDI messages into voice starts, retargets and releases. With glideMode 0 each note-on
 * takes a voice of its own; otherwise the newest sounding voice is moved between keys, and the
 * held-note stack decides where it goes when a key is lifted. Both ways share the stack, the stamp
 * counter and the sample clock.
 */
#include "engine/VoiceEngine.h"

namespace qv
{
void VoiceEngine::handleMidiEvent (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 1)
        return;
    const int status = data[0] & 0xF0;
    // Missing data bytes read as 0, so a note-on without a velocity byte ends up as a note-off.
    const int data1 = numBytes > 1 ? data[1] : 0;
    const int data2 = numBytes > 2 ? data[2] : 0;

    if (status == 0x90 && data2 > 0)
    {
        noteOn (data1, (float) data2 / 127.0f);
    }
    else if (status == 0x80 || status == 0x90)
    {
        noteOff (data1);
    }
    else if (status == 0xE0)
    {
        // The two 7-bit halves join with 8192 as centre: data2 96 and data1 0 give 12288, half the
        // upward range, so a pbRange of 2 bends by 1 semitone.
        const int value = (data2 << 7) | data1;
        pitch.bend.setTargetValue ((double) (value - 8192) * (1.0 / 8192.0) * settings.pbRange);
    }
    else if (status == 0xB0 && (data1 == 123 || data1 == 120))
    {
        releaseAllVoices (data1 == 123);
        notes.heldNotes.clear();
        notes.glideSourceNote = -1;
    }
}

void VoiceEngine::releaseAllVoices (bool allowTail) noexcept
{
    for (auto& voice : voices)
        voice.releaseVoice (allowTail);
}

void VoiceEngine::noteOn (int note, float velocity) noexcept
{
    // Without a sample the key is not even pushed on the held-note stack.
    if (handOver.current() == nullptr)
        return;
    if (settings.glideMode != 0)
    {
        noteOnGlide (note, velocity);
        return;
    }

    // The held-note stack stays current in every mode, so switching to a glide mode while keys
    // are down finds them.
    notes.heldNotes.push (note);

    if (settings.mono)
        for (auto& voice : voices)
            voice.stolen = voice.stolen || voice.active;
    else
        stealForPolyLimit (voices, juce::jlimit (1, 16, settings.voices));

    const double semis = note - rootNote.load();
    startNewVoice (note, velocity, semis, semis);
    lastPlayedNote.store (note);
}

void VoiceEngine::startNewVoice (int note, float velocity, double startSemis, double targetSemis) noexcept
{
    auto* voice = findVoiceToUse (voices);
    // The old sample reference is moved out and parked before the voice starts again with the
    // current sample.
    auto previous = std::move (voice->sample);
    handOver.park (previous);
    const uint64_t stamp = notes.noteCounter++;
    voice->startVoice (handOver.current(), note, velocity, startSemis, targetSemis, settings, sampleRate, stamp);
    lastVelocity.store (velocity);
}

void VoiceEngine::noteOnGlide (int note, float velocity) noexcept
{
    const int root = rootNote.load();
    const double semis = note - root;
    // Removed before the check so that a repeated note-on does not count its own key as another
    // one held.
    notes.heldNotes.remove (note);
    const bool noKeyHeld = notes.heldNotes.isEmpty();
    notes.heldNotes.push (note);

    auto* held = findNewestSoundingVoice (voices);
    // In mode 1 a key struck within 40 ms of the last release still continues the voice: under
    // 1920 samples at 48 kHz. The clock moves only at block ends, so the gap is measured in whole
    // blocks.
    const bool legatoContinuation = noKeyHeld && held != nullptr && settings.glideMode == 1
                                    && notes.sampleClock - notes.lastNoteOffClock < (int64_t) (sampleRate * 0.04);

    if ((! noKeyHeld && held != nullptr) || legatoContinuation)
    {
        held->retargetVoice (note, semis, settings, sampleRate);
        stealAllSoundingExcept (voices, held);
    }
    else
    {
        // Mode 2 slides in from the previous note: after 60, with root 60, note 67 starts at 0 and
        // heads for 7. Without a previous note it starts on pitch.
        const double startSemis = settings.glideMode == 2 && notes.glideSourceNote >= 0
                                      ? (double) (notes.glideSourceNote - root)
                                      : semis;
        stealAllSoundingExcept (voices, nullptr);
        startNewVoice (note, velocity, startSemis, semis);
    }

    notes.glideSourceNote = note;
    lastPlayedNote.store (note);
}

void VoiceEngine::noteOff (int note) noexcept
{
    if (settings.glideMode != 0)
    {
        returnToHeldNote (note);
        return;
    }

    notes.heldNotes.remove (note);
    for (auto& voice : voices)
    {
        if (! voice.isSounding() || voice.released || voice.note != note)
            continue;
        // One-shot voices ignore the key going up unless their sample loops, since a loop would
        // otherwise have no end.
        if (settings.oneShot && ! voice.sample->hasLoop)
            continue;
        voice.releaseVoice (true);
    }
}

void VoiceEngine::returnToHeldNote (int note) noexcept
{
    notes.heldNotes.remove (note);
    // Lifting a key other than the newest voice's only takes it off the stack; the pitch stays.
    if (auto* held = findNewestSoundingVoice (voices); held != nullptr && held->note == note)
    {
        if (notes.heldNotes.isEmpty())
        {
            held->releaseVoice (true);
            // Starts the time window that noteOnGlide checks for a legato continuation.
            notes.lastNoteOffClock = notes.sampleClock;
        }
        else
        {
            const int top = notes.heldNotes.top();
            held->retargetVoice (top, top - rootNote.load(), settings, sampleRate);
            notes.glideSourceNote = top;
            lastPlayedNote.store (top);
        }
    }

    // Voices started before a switch into a glide mode still sound on their own keys: the key that
    // goes up releases every one of them, not only the newest voice.
    for (auto& voice : voices)
        if (voice.isSounding() && ! voice.released && voice.note == note)
            voice.releaseVoice (true);
}
} // namespace qv
