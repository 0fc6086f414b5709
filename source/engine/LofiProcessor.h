#pragma once

#include "engine/EngineSettings.h"
#include "engine/LofiCrusher.h"
#include "engine/LofiDrive.h"
#include "engine/LofiFilterPair.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qv
{
/** The character stage between the voice engine and the output gain: drive (three tanh stages),
    a crusher (linear or mu-law bit reduction after a fractional sample-and-hold, with a dry/wet
    mix) and a 12 dB/octave high-pass and low-pass.

    Only one thread at a time may use an instance: the host's audio thread for the processor's own
    module (prepare from prepareToPlay), the calling thread for a private offline one. */
class LofiProcessor
{
public:
    LofiProcessor();
    ~LofiProcessor();

    /** Audio thread (the host's prepareToPlay), never during process. Allocates the filter state
        for numChannels channels (at least one); later blocks never filter more channels. */
    void prepare (double newSampleRate, juce::uint32 maximumBlockSize, int numChannels);

    /** Audio thread. Clears the filters and the hold counters; the held values stay. */
    void reset() noexcept;

    /** Audio thread, every block; processes the buffer in place and never allocates. Drive and
        crusher touch the first two channels, the filters every prepared channel. */
    void process (juce::AudioBuffer<float>& buffer, const LofiSettings& settings) noexcept;

private:
    /** A 12 dB/octave state-variable filter with juce::dsp::StateVariableTPTFilter's arithmetic
        to the bit (its default resonance of 1/√2, its coefficients and its snap to zero after
        every block), its states open so that the high-pass and low-pass run in one pass. */
    struct StateVariableFilter
    {
        SvfCoefficients coefficients;
        float cutoff = -1.0f; // what the coefficients were made for
        double rateOfCutoff = 0.0;
        std::vector<float> s1 = std::vector<float> (2), s2 = std::vector<float> (2);

        void setCutoff (float cutoffHz, double rate) noexcept;
        void reset() noexcept;
        void snapToZero() noexcept;
    };

    void applyDrive (juce::AudioBuffer<float>& buffer, int numChannels, float drive) noexcept;
    void applyFilters (juce::AudioBuffer<float>& buffer, const LofiSettings& settings) noexcept;
    template <bool highPassOn, bool lowPassOn>
    void filterChannels (float* const* data, int numChannels, int numSamples) noexcept;

    DriveCurve curve {};
    float curveDrive = -1.0f; // the drive the curve was made for
    LofiCrusher crusher;
    StateVariableFilter highPass;
    StateVariableFilter lowPass;
    double sampleRate = 44100.0;
    int preparedChannels = 2; // channels the filters hold state for (two until prepared)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LofiProcessor)
};
} // namespace qv
