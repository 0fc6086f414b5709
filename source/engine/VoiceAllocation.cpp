/*
 * Picks pool voices by their start stamps and marks others for stealing. A steal only sets the
 * stolen flag and leaves the voice active, so a later findVoiceToUse still prefers a free voice
 * over it.
 */
#include "engine/VoiceAllocation.h"

namespace qv
{
EngineVoice* findVoiceToUse (VoicePool& voices) noexcept
{
    // Starting from a real voice keeps the result non-null, though it may still be active.
    EngineVoice* oldest = &voices[0];
    for (auto& voice : voices)
    {
        if (! voice.active)
            return &voice;
        if (voice.startStamp < oldest->startStamp)
            oldest = &voice;
    }
    return oldest;
}

EngineVoice* findNewestSoundingVoice (VoicePool& voices) noexcept
{
    EngineVoice* newest = nullptr;
    for (auto& voice : voices)
        if (voice.isSounding() && (newest == nullptr || voice.startStamp > newest->startStamp))
            newest = &voice;
    return newest;
}

void stealForPolyLimit (VoicePool& voices, int limit) noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.isSounding() ? 1 : 0;

    // Ends one below the limit to make room for the new note: 5 sounding with a limit of 4 marks
    // two. The limit must be at least 1, as at 0 the search could find no victim.
    for (; count >= limit; --count)
    {
        EngineVoice* victim = nullptr;
        for (auto& voice : voices)
        {
            if (! voice.isSounding())
                continue;
            if (victim == nullptr || (voice.released && ! victim->released)
                || (voice.released == victim->released && voice.startStamp < victim->startStamp))
                victim = &voice;
        }
        victim->stolen = true;
    }
}

void stealAllSoundingExcept (VoicePool& voices, const EngineVoice* kept) noexcept
{
    for (auto& voice : voices)
        if (&voice != kept && voice.isSounding())
            voice.stolen = true;
}

int countActiveVoices (const VoicePool& voices) noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.active ? 1 : 0;
    return count;
}
} // namespace qv
