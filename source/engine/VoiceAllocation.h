#pragma once

#include "engine/EngineVoice.h"

#include <array>

namespace qv
{
/** The engine's voices. */
constexpr int voicePoolSize = 40;
using VoicePool = std::array<EngineVoice, voicePoolSize>;

/** A free voice, or the oldest one when all are in use. Audio thread. */
EngineVoice* findVoiceToUse (VoicePool& voices) noexcept;

/** The most recently started sounding voice, or nullptr. Audio thread. */
EngineVoice* findNewestSoundingVoice (VoicePool& voices) noexcept;

/** Steals sounding voices until a new note fits under the limit: released voices first, then
    the oldest. Audio thread. */
void stealForPolyLimit (VoicePool& voices, int limit) noexcept;

/** Starts the steal fade of every sounding voice but `kept` (which may be nullptr). Audio thread. */
void stealAllSoundingExcept (VoicePool& voices, const EngineVoice* kept) noexcept;

/** Voices active at all, sounding or fading. Audio thread. */
int countActiveVoices (const VoicePool& voices) noexcept;
} // namespace qv
