/*
 * Synthesises the factory sounds from formulas and writes each as a WAV file. synthesizeSamples
 * walks the recipe table: for each entry it turns the length into a frame count, calls the entry's
 * render function and hands the floats to writeMonoWav. The render functions share no state. Each
 * keeps its phases, and any filter memory or noise source, in locals that its generator captures
 * by reference, and renderSample calls that generator once per frame in time order.
 */
#include "library/FactorySamples.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qv
{
float LcgNoise::next() noexcept
{
    state = state * 1664525u + 1013904223u; // wraps modulo 2^32
    // Reading the same bits as signed centres the noise on zero: a state of 0xC0000000 becomes
    // -2^30 and gives -0.5.
    return (float) static_cast<int32_t> (state) * 0x1p-31f;
}

namespace
{
constexpr int sampleRate = 44100;
constexpr double twoPi = 6.283185307179586;
constexpr int edgeFadeFrames = 132; // about 3 ms

/** Frames in a sample of the given length, in integer arithmetic so that no product such as
    2.2 * 44100 can land a hair below a whole number and lose a frame. */
constexpr int framesForMilliseconds (int milliseconds)
{
    // 2200 ms gives 2200 * 441 / 10 = 97020 frames. Multiplying before dividing by 10 matters for
    // short lengths: 5 ms gives 220 frames, not 0.
    return milliseconds * (sampleRate / 100) / 10;
}

/** Runs `generator (t, i)` for every frame, clamps to [-1, 1] and fades both edges to zero. */
template <typename Generator>
std::vector<float> renderSample (int numFrames, Generator&& generator)
{
    std::vector<float> samples ((size_t) numFrames, 0.0f);

    for (int i = 0; i < numFrames; ++i)
    {
        const double t = i / (double) sampleRate;
        // Frames must run in rising order, because generators advance their captured phases and
        // filters once per call. A generator has to return float, as jlimit deduces one type from
        // all three arguments.
        samples[(size_t) i] = juce::jlimit (-1.0f, 1.0f, generator (t, i));
    }

    for (int i = 0; i < edgeFadeFrames && i < numFrames; ++i)
    {
        // The gain is 0 at the outermost frame and 0.5 at frame 66, so the sound starts and ends
        // without a click. A sample shorter than 264 frames has its middle faded from both sides.
        const float gain = (float) i / (float) edgeFadeFrames;
        samples[(size_t) i] *= gain;
        samples[(size_t) (numFrames - 1 - i)] *= gain;
    }

    return samples;
}

/** Writes one mono 24-bit WAV. True when every frame and the header reached the file. */
bool writeMonoWav (const juce::File& file, const std::vector<float>& samples)
{
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    std::copy (samples.begin(), samples.end(), buffer.getWritePointer (0));

    // FileOutputStream opens an existing file at its end, so without this the new WAV would be
    // appended to the old one.
    file.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (stream->failedToOpen())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), (double) sampleRate, juce::AudioChannelSet::mono(), 24, juce::StringPairArray(), 0));
    // On failure the stream still belongs to the unique_ptr, which closes it; ownership is
    // released only once a writer exists to take it.
    if (writer == nullptr)
        return false;

    auto* output = stream.release(); // the writer owns and deletes it
    bool written = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    // Complete the header now and push everything to disk, so that a full disk shows up here
    // rather than silently when the writer closes the file.
    written = writer->flush() && written;
    output->flush();
    // The status has to be read before the reset below, which deletes the stream that output
    // points to.
    written = output->getStatus().wasOk() && written;
    writer.reset();
    return written;
}

std::vector<float> render808 (int numFrames)
{
    double phase = 0.0;
    return renderSample (numFrames, [&] (double t, int) {
        // The pitch falls from 65.41 * 3.5 = 229 Hz towards 65.41 Hz. Adding up phase steps keeps
        // the wave continuous while the frequency moves.
        phase += (2.5 * std::exp (-28.0 * t) + 1.0) * 65.41 * twoPi / sampleRate;
        return (float) std::tanh (std::exp (-2.2 * t) * std::sin (phase) * 1.6) * 0.9f;
    });
}

std::vector<float> renderKick (int numFrames)
{
    double phase = 0.0;
    LcgNoise noise;
    return renderSample (numFrames, [&] (double t, int) {
        // The sweep starts at 178 Hz and settles at 48 Hz. The noise decays far faster than the
        // tone, so it is heard only as a click at the start.
        phase += (130.0 * std::exp (-55.0 * t) + 48.0) * twoPi / sampleRate;
        const float n = noise.next();
        return (float) std::tanh ((std::exp (-400.0 * t) * n * 0.5 + std::exp (-9.0 * t) * std::sin (phase)) * 1.5) * 0.9f;
    });
}

std::vector<float> renderSnare (int numFrames)
{
    double phase = 0.0;
    LcgNoise noise;
    float lowPass = 0.0f;
    return renderSample (numFrames, [&] (double t, int) {
        phase += twoPi * 192.0 / sampleRate;
        const float n = noise.next();
        // A one-pole low-pass; subtracting it from the input leaves the high part. With n = 0.8 on
        // the first frame, lowPass becomes 0.2 and highPass 0.6.
        lowPass += (n - lowPass) * 0.25f;
        const float highPass = n - lowPass;
        return (float) (std::exp (-16.0 * t) * highPass * 0.8 + std::exp (-30.0 * t) * std::sin (phase) * 0.5) * 0.9f;
    });
}

std::vector<float> renderClosedHat (int numFrames)
{
    static constexpr std::array<double, 6> frequencies { 5137.0, 6203.0, 7411.0, 8677.0, 9931.0, 11251.0 };
    std::array<double, 6> phases {};
    LcgNoise noise;
    float lowPass = 0.0f;
    return renderSample (numFrames, [&] (double t, int) {
        double squares = 0.0;
        for (size_t k = 0; k < frequencies.size(); ++k)
        {
            phases[k] += twoPi * frequencies[k] / sampleRate;
            // The sign of each sine makes a square wave, and a sixth of each keeps the sum within
            // [-1, 1]. Four positive and two negative give 0.33, which the halving below turns
            // into 0.17.
            squares += (std::sin (phases[k]) > 0.0 ? 1.0 : -1.0) / 6.0;
        }
        squares *= 0.5;

        const float n = noise.next();
        lowPass += (n - lowPass) * 0.4f;
        const float highPass = n - lowPass;
        return (float) (std::exp (-34.0 * t) * (highPass * 0.6 + squares)) * 0.8f;
    });
}

std::vector<float> renderChipPluck (int numFrames)
{
    double phase = 0.0;
    return renderSample (numFrames, [&] (double t, int) {
        phase += twoPi * 261.63 / sampleRate;
        const double cycle = std::fmod (phase / twoPi, 1.0);
        // The pulse width opens from 0.3 to 0.5 of a cycle as the note decays. At t = 0 a cycle
        // position of 0.2 gives +1 and 0.4 gives -1.
        const double duty = 0.5 - 0.2 * std::exp (-10.0 * t);
        return (float) (std::exp (-7.0 * t) * (duty > cycle ? 1.0 : -1.0)) * 0.55f;
    });
}

std::vector<float> renderArcadeOrgan (int numFrames)
{
    // Each partial weighs one over its place in the list, not over its number.
    static constexpr std::array<double, 6> partials { 1.0, 2.0, 3.0, 4.0, 6.0, 8.0 };
    std::array<double, 6> phases {};
    return renderSample (numFrames, [&] (double t, int) {
        const double vibrato = 1.0 + 0.004 * std::sin (twoPi * 5.2 * t);
        double sum = 0.0;
        for (size_t k = 0; k < partials.size(); ++k)
        {
            phases[k] += twoPi * 261.63 * partials[k] * vibrato / sampleRate;
            sum += std::sin (phases[k]) / (double) (k + 1);
        }
        // The level rises over the first 25 ms. The partial weights add up to at most 2.45, so the
        // 0.35 keeps the peak under 0.86, clear of the clamp.
        return (float) (std::min (40.0 * t, 1.0) * sum) * 0.35f;
    });
}

std::vector<float> renderBell (int numFrames)
{
    double modulator = 0.0, carrier = 0.0;
    return renderSample (numFrames, [&] (double t, int) {
        modulator += twoPi * 1831.375 / sampleRate;
        carrier += twoPi * 523.25 / sampleRate;
        // Phase modulation at 3.5 times the carrier frequency, a ratio that gives inharmonic,
        // metallic overtones. The modulation depth decays faster than the level, so the tone gets
        // purer as it fades.
        return (float) (std::sin (2.8 * std::exp (-3.5 * t) * std::sin (modulator) + carrier) * std::exp (-2.8 * t)) * 0.7f;
    });
}

double formantWeight (double hz)
{
    const auto bump = [hz] (double centre, double width) {
        const double x = (hz - centre) / width;
        return std::exp (-(x * x));
    };
    // Three bell curves over a floor of 0.02, which keeps harmonics between the peaks from
    // vanishing. At 800 Hz the first gives 1 and the second about 0.1, so the weight is about
    // 1.12.
    return bump (800.0, 220.0) + 0.6 * bump (1150.0, 260.0) + 0.25 * bump (2900.0, 400.0) + 0.02;
}

std::vector<float> renderVox (int numFrames)
{
    // The highest harmonic lies near 10.5 kHz even with vibrato, well below half the sample rate,
    // so none folds back as an alias.
    constexpr int numHarmonics = 40;
    // The formant weights depend only on the harmonic's fixed frequency, so they are the same
    // numbers on every frame.
    std::array<double, numHarmonics> weights {};
    for (int k = 1; k <= numHarmonics; ++k)
        weights[(size_t) k - 1] = formantWeight (261.63 * k);

    std::array<double, numHarmonics> phases {};
    return renderSample (numFrames, [&] (double t, int) {
        const double vibrato = 1.0 + 0.006 * std::sin (twoPi * 5.0 * t);
        double sum = 0.0;
        for (int k = 1; k <= numHarmonics; ++k)
        {
            auto& phase = phases[(size_t) k - 1];
            phase += twoPi * 261.63 * k * vibrato / sampleRate;
            sum += weights[(size_t) k - 1] * std::sin (phase) / k;
        }
        return (float) (std::min (25.0 * t, 1.0) * sum) * 0.5f;
    });
}

// Ties a file name to its length and renderer. The octave numbers in the names count middle C,
// 261.63 Hz, as C3, so a renderer's base frequency and its file name must change together.
struct SampleRecipe
{
    const char* fileName;
    int milliseconds;
    std::vector<float> (*render) (int numFrames);
};

// In the order the samples are generated and written.
constexpr std::array<SampleRecipe, 8> recipes { {
    { "QV 808 C1.wav", 1800, render808 },
    { "QV Kick SP.wav", 500, renderKick },
    { "QV Snare Linn.wav", 400, renderSnare },
    { "QV Hat Closed.wav", 220, renderClosedHat },
    { "QV ChipPluck C3.wav", 600, renderChipPluck },
    { "QV ArcadeOrgan C3.wav", 2000, renderArcadeOrgan },
    { "QV Bell C4.wav", 2200, renderBell },
    { "QV Vox C3.wav", 1800, renderVox },
} };
} // namespace

bool synthesizeSamples (const juce::File& folder)
{
    bool allWritten = true;

    for (const auto& recipe : recipes)
    {
        const auto samples = recipe.render (framesForMilliseconds (recipe.milliseconds));
        // The write stands left of && so that it still runs after an earlier file has failed.
        allWritten = writeMonoWav (folder.getChildFile (recipe.fileName), samples) && allWritten;
    }

    return allWritten;
}
} // namespace qv
