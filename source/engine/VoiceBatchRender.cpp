#include "engine/VoiceBatchRender.h"

#include "engine/EngineVoice.h"
#include "engine/LaneReads.h"

namespace qv
{
namespace
{
bool isPlaying (const EngineVoice& voice) noexcept
{
    return voice.active && voice.sample != nullptr;
}

bool isStereo (const EngineVoice& voice) noexcept
{
    return voice.sample->buffer.getNumChannels() > 1;
}
} // namespace

void VoiceBatchRender::prepare (int numVoices)
{
    plans.assign ((size_t) numVoices, VoicePlan {});
    shifts.assign ((size_t) numVoices, PitchShifter::Job {});
    playing.assign ((size_t) numVoices, VoiceToStep {});
    lanes.assign ((size_t) (2 * numVoices), CascadeBatch::Lane {});
    laneRuns.assign ((size_t) (2 * numVoices), CascadeBatch::Run {});
    laneOwners.assign ((size_t) (2 * numVoices), 0);
    sortedVoices.assign ((size_t) numVoices, 0);
    sortedSteps.assign ((size_t) numVoices, 0);
    cascade.prepare (2 * numVoices, maxSteps);
    // The rows start at zero, and nothing writes their zero steps.
    rows.assign ((size_t) (2 * numVoices) * maxSteps, 0.0f);
}

bool VoiceBatchRender::canRender (const EngineVoice* voices, int numVoices) const noexcept
{
    if (plans.empty())
        return false;
    for (int v = 0; v < numVoices; ++v)
        if (isPlaying (voices[v]) && voices[v].stretch && ! (voices[v].baseRatio <= (double) maxFramesPerSample))
            return false;
    return true;
}

void VoiceBatchRender::render (EngineVoice* voices, int numVoices, const float* ratios,
                               juce::AudioBuffer<float>& output, int first, int count) noexcept
{
    numVoices = juce::jmin (numVoices, (int) plans.size());
    for (int v = 0; v < numVoices; ++v)
        if (isPlaying (voices[v]))
            preparePitchForBlock (voices[v], viewOf (*voices[v].sample), ratios[first]);

    for (int pieceStart = first; pieceStart < first + count; pieceStart += pieceLength)
        renderPiece (voices, numVoices, ratios + pieceStart, output, pieceStart,
                     juce::jmin (pieceLength, first + count - pieceStart));
}

void VoiceBatchRender::renderPiece (EngineVoice* voices, int numVoices, const float* ratios,
                                    juce::AudioBuffer<float>& output, int first, int count) noexcept
{
    int numPlaying = 0;
    for (int v = 0; v < numVoices; ++v)
    {
        auto& plan = plans[(size_t) v];
        plan.piece.numSamples = 0;
        if (isPlaying (voices[v]))
            playing[(size_t) numPlaying++] = { &voices[v], viewOf (*voices[v].sample), &plan.piece };
    }
    stepVoices (playing.data(), numPlaying, ratios, count);
    for (int v = 0; v < numVoices; ++v)
        if (plans[(size_t) v].piece.numSamples > 0)
            planRuns (voices[v], plans[(size_t) v]);
    assignLanes (voices, numVoices);
    for (int v = 0; v < numVoices; ++v)
        if (plans[(size_t) v].piece.numSamples > 0)
            readFrames (voices[v], plans[(size_t) v]);
    shiftPieces (voices, numVoices, count);
    for (int v = 0; v < numVoices; ++v)
        if (const auto& plan = plans[(size_t) v]; plan.piece.numSamples > 0)
            mixPiece (plan.piece, plan.frames, isStereo (voices[v]), output, first);
}

void VoiceBatchRender::planRuns (EngineVoice& v, VoicePlan& plan) noexcept
{
    const auto& piece = plan.piece;
    // Counters in locals: the plan's stores of the same types could otherwise alias them.
    int next = v.filtered.next; // first frame not yet filtered
    int step = firstRunStep;    // next free step of the lanes
    int numRuns = 1;
    plan.runs[0] = { next, step };
    const int n = piece.numSamples;
    for (int i = 0, wrap = 0; i < n;)
    {
        if (wrap < piece.numWraps && piece.wrapAt[(size_t) wrap] == i)
        {
            // The cascade runs again from the restart frame, from zeroed states.
            next = piece.restartFrame[(size_t) wrap++];
            step += leadSteps;
            plan.resets[(size_t) numRuns - 1] = step;
            plan.runs[(size_t) numRuns++] = { next, step };
        }
        const int end = wrap < piece.numWraps ? piece.wrapAt[(size_t) wrap] : n;
        const int stepOfFrameZero = step - next;
        for (int k = i; k < end; ++k)
            plan.readAt[(size_t) k] = stepOfFrameZero + piece.idx[(size_t) k] - 1;
        // Within a run the read position only moves on, and stretch tail samples (which read
        // silence, the zero steps) come last, so the last read filters the furthest: up to idx + 2,
        // as the per-voice path filters before it reads the ring.
        int lastRead = end - 1;
        for (; lastRead >= i && piece.readsSource[(size_t) lastRead] == 0; --lastRead)
            plan.readAt[(size_t) lastRead] = 0;
        if (lastRead >= i)
        {
            const int filtered = juce::jmax (piece.idx[(size_t) lastRead] + 3 - next, 0);
            step += filtered;
            next += filtered;
        }
        i = end;
    }
    v.filtered.next = next;
    plan.numRuns = numRuns;
    plan.numSteps = step;
}

void VoiceBatchRender::assignLanes (EngineVoice* voices, int numVoices) noexcept
{
    // Lanes of similar length share a SIMD vector, so little of it idles: longest first, the two
    // channels of a voice side by side. The voices are sorted, not their lanes: half the moves
    // for stereo voices.
    int numSorted = 0;
    for (int v = 0; v < numVoices; ++v)
    {
        auto& plan = plans[(size_t) v];
        plan.lanes = { -1, -1 };
        if (plan.piece.numSamples == 0)
            continue;
        int at = numSorted++;
        for (; at > 0 && sortedSteps[(size_t) at - 1] < plan.numSteps; --at)
        {
            sortedVoices[(size_t) at] = sortedVoices[(size_t) at - 1];
            sortedSteps[(size_t) at] = sortedSteps[(size_t) at - 1];
        }
        sortedVoices[(size_t) at] = v;
        sortedSteps[(size_t) at] = plan.numSteps;
    }
    int numLanes = 0;
    for (int k = 0; k < numSorted; ++k)
    {
        const int v = sortedVoices[(size_t) k];
        for (int c = 0; c < (isStereo (voices[v]) ? 2 : 1); ++c)
            laneOwners[(size_t) numLanes++] = 2 * v + c;
    }

    for (int l = 0; l < numLanes; ++l)
    {
        const int v = laneOwners[(size_t) l] / 2;
        const int c = laneOwners[(size_t) l] % 2;
        auto& voice = voices[v];
        auto& plan = plans[(size_t) v];
        plan.lanes[(size_t) c] = l;
        lanes[(size_t) l] = { &voice.antiAlias.sections,
                              &voice.antiAlias.z1[(size_t) c],
                              &voice.antiAlias.z2[(size_t) c],
                              plan.numSteps,
                              plan.resets.data(),
                              plan.numRuns - 1,
                              rowOf (l) };
        laneRuns[(size_t) l] = gatherInput (viewOf (*voice.sample), plan, c);
    }
    cascade.fillInputs (laneRuns.data(), numLanes);
    cascade.process (lanes.data(), numLanes, firstRunStep);
}

CascadeBatch::Run VoiceBatchRender::gatherInput (const SourceView& source, const VoicePlan& plan, int channel) noexcept
{
    const float* audio = channel == 0 ? source.channel0 : source.channel1;
    float* lane = cascade.laneData (plan.lanes[(size_t) channel]);
    CascadeBatch::Run first;
    for (int r = 0; r < plan.numRuns; ++r)
    {
        const auto& run = plan.runs[(size_t) r];
        const int end = r + 1 < plan.numRuns ? plan.runs[(size_t) r + 1].firstStep - leadSteps : plan.numSteps;
        // Reads beyond the last frame repeat it.
        const int inside = juce::jlimit (run.firstStep, end, run.firstStep + source.last + 1 - run.firstFrame);
        if (r == 0)
        {
            // The first run's frames inside the source go in with the other lanes' first runs.
            first = { audio + run.firstFrame, run.firstStep, inside - run.firstStep };
        }
        else
        {
            for (int s = run.firstStep; s < inside; ++s)
                lane[(size_t) s * CascadeBatch::stride] = audio[run.firstFrame + s - run.firstStep];
        }
        for (int s = inside; s < end; ++s)
            lane[(size_t) s * CascadeBatch::stride] = audio[source.last];
    }
    return first;
}

void VoiceBatchRender::readRuns (const VoicePlan& plan, float* row, std::array<float, 4>& ring) noexcept
{
    // The frames before a run's start that the interpolation reads (at most four) are still what
    // their ring slots held when the run began: a frame filtered since then with the same slot
    // would lie four or more frames later, beyond the read. The ring ends holding each run's last
    // frames.
    auto r = ring;
    for (int k = 0; k < plan.numRuns; ++k)
    {
        const auto& run = plan.runs[(size_t) k];
        for (int j = 0; j < leadSteps; ++j)
            row[run.firstStep - leadSteps + j] = r[(size_t) ((run.firstFrame - leadSteps + j) & 3)];
        const int end = k + 1 < plan.numRuns ? plan.runs[(size_t) k + 1].firstStep - leadSteps : plan.numSteps;
        for (int s = juce::jmax (run.firstStep, end - 4); s < end; ++s)
            r[(size_t) ((run.firstFrame + s - run.firstStep) & 3)] = row[s];
    }
    ring = r;
}

void VoiceBatchRender::readFrames (EngineVoice& v, VoicePlan& plan) noexcept
{
    const bool stereoSource = isStereo (v);
    const auto& piece = plan.piece;
    auto& ring = v.filtered.ring;
    float* const into[2] = { plan.frames.left.data(), plan.frames.right.data() };
    for (int c = 0; c < (stereoSource ? 2 : 1); ++c)
    {
        float* row = rowOf (plan.lanes[(size_t) c]);
        readRuns (plan, row, ring[(size_t) c]);
        interpolateRow (row, plan.readAt.data(), piece.t.data(), piece.numSamples, into[c]);
    }
    if (! stereoSource)
        ring[1] = ring[0]; // a mono voice's second ring only ever repeats its first
}

void VoiceBatchRender::shiftPieces (EngineVoice* voices, int numVoices, int pieceCount) noexcept
{
    // The shifters of voices that play the whole piece run side by side; one that ends within it
    // runs alone over what it plays. Each shifter is its voice's own, so the order is free.
    int numShifts = 0;
    for (int v = 0; v < numVoices; ++v)
    {
        auto& plan = plans[(size_t) v];
        if (! voices[v].stretch || plan.piece.numSamples == 0)
            continue;
        const PitchShifter::Job job { &voices[v].shifter, plan.frames.left.data(),
                                      isStereo (voices[v]) ? plan.frames.right.data() : nullptr };
        if (plan.piece.numSamples == pieceCount)
            shifts[(size_t) numShifts++] = job;
        else
            PitchShifter::processSideBySide (&job, 1, plan.piece.numSamples);
    }
    PitchShifter::processSideBySide (shifts.data(), numShifts, pieceCount);
}
} // namespace qv
