// Cost of loading a long sample, split into its stages: decoding the file, the overview, root-note
// detection and the playback rebuild, against the whole load through the processor. The goal is a
// whole load of at most 1.5 times the bare decode. Detection on the longest sample kept is also
// timed at 48 and 96 kHz: above 48 kHz it decimates first, and the goal is at most twice the
// 48 kHz time.
#include "engine/RootNote.h"
#include "engine/SampleData.h"
#include "engine/PlaybackSample.h"
#include "processor/QuorvelProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace
{
juce::File benchFolder;
juce::File sampleFile;

/** Stereo audio at a rate: a 220 Hz tone with a little of its octave, quieter on the right. */
juce::AudioBuffer<float> makeTone (double rate, int frames)
{
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const auto value = (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                    + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t));
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, 0.8f * value);
    }

    return buffer;
}

/** 60 s of stereo 48 kHz 24-bit audio. */
void writeSampleFile()
{
    constexpr double rate = 48000.0;
    constexpr int frames = 60 * 48000;
    const auto buffer = makeTone (rate, frames);

    sampleFile = benchFolder.getChildFile ("bench tone.wav");
    auto stream = std::make_unique<juce::FileOutputStream> (sampleFile);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

std::shared_ptr<qv::SampleData> decodeOnce()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String error;
    return qv::decodeAudioFile (formats, sampleFile, error);
}

/** The bare decode: the format's reader filling a buffer, nothing of ours. */
void Decode (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (sampleFile));
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void Overview (benchmark::State& state)
{
    const auto sample = decodeOnce();

    for (auto _ : state)
        benchmark::DoNotOptimize (qv::computePeaks (sample->buffer));
}

void Detection (benchmark::State& state)
{
    const auto sample = decodeOnce();

    for (auto _ : state)
        benchmark::DoNotOptimize (qv::detectRootNote (*sample, -1, -1));
}

/** Detection over what a 10-minute stereo file decodes to: the cap of 23,040,000 frames (480 s at
    48 kHz, 240 s at 96 kHz). */
void DetectionLongest (benchmark::State& state)
{
    qv::SampleData sample;
    sample.sampleRate = (double) state.range (0);
    sample.buffer = makeTone (sample.sampleRate, qv::maxSampleFrames);

    for (auto _ : state)
        benchmark::DoNotOptimize (qv::detectRootNote (sample, -1, -1));
}

/** The rebuild a load makes: no saved edits, so the decoded record itself plays. */
void Rebuild (benchmark::State& state)
{
    const auto sample = decodeOnce();

    for (auto _ : state)
        benchmark::DoNotOptimize (qv::buildPlaybackSample (sample, {}));
}

/** A rebuild after an edit: copy, reverse and both fades over the whole minute. */
void RebuildEdited (benchmark::State& state)
{
    const auto sample = decodeOnce();
    qv::PlaybackEdits edits;
    edits.reversed = true;
    edits.fadeInMs = 500.0f;
    edits.fadeOutMs = 2000.0f;

    for (auto _ : state)
        benchmark::DoNotOptimize (qv::buildPlaybackSample (sample, edits));
}

/** Everything loadSampleFile does: decode, clean, overview, metadata lookup, root note, rebuild
    and the hand-over to the engine. */
void WholeLoad (benchmark::State& state)
{
    qv::QuorvelProcessor processor;

    for (auto _ : state)
        if (processor.loadSampleFile (sampleFile).failed())
            state.SkipWithError ("load failed");
}

BENCHMARK (Decode)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (Overview)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (Detection)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (DetectionLongest)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (Rebuild)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (RebuildEdited)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (WholeLoad)->Unit (benchmark::kMillisecond)->UseRealTime();

/** Prints the usual table and keeps each benchmark's time for the summary. */
class SplitReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    std::map<std::string, double> milliseconds;
};

void setEnvironment (const char* name, const juce::File& file)
{
    ::setenv (name, file.getFullPathName().toRawUTF8(), 1);
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;

    benchFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("qv-bench-sample-load", "", false);
    benchFolder.createDirectory();
    setEnvironment ("QUORVEL_CONTENT_DIR", benchFolder.getChildFile ("content"));
    setEnvironment ("QUORVEL_LIBRARY_FILE", benchFolder.getChildFile ("content/library.xml"));
    setEnvironment ("QUORVEL_VAULT_DIR", benchFolder.getChildFile ("vault"));
    setEnvironment ("QUORVEL_COLLECT_DIR", benchFolder.getChildFile ("collect"));
    ::unsetenv ("QUORVEL_AUTOLOAD");
    writeSampleFile();

    SplitReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    auto& ms = reporter.milliseconds;

    if (ms.count ("Decode/real_time") != 0 && ms.count ("WholeLoad/real_time") != 0)
    {
        std::printf ("\n60 s stereo 48 kHz 24-bit WAV\n");
        std::printf ("  decode     %8.2f ms\n", ms["Decode/real_time"]);
        std::printf ("  overview   %8.2f ms\n", ms["Overview/real_time"]);
        std::printf ("  detection  %8.2f ms\n", ms["Detection/real_time"]);
        std::printf ("  rebuild    %8.2f ms (after an edit: %.2f ms)\n", ms["Rebuild/real_time"],
                     ms["RebuildEdited/real_time"]);
        std::printf ("  whole load %8.2f ms\n", ms["WholeLoad/real_time"]);
        std::printf ("  whole load / decode = %.2f (goal: at most 1.5)\n",
                     ms["WholeLoad/real_time"] / ms["Decode/real_time"]);
    }

    if (ms.count ("DetectionLongest/48000/real_time") != 0 && ms.count ("DetectionLongest/96000/real_time") != 0)
    {
        const double at48 = ms["DetectionLongest/48000/real_time"], at96 = ms["DetectionLongest/96000/real_time"];
        std::printf ("\nDetection on 10 minutes of stereo (23,040,000 frames kept)\n");
        std::printf ("  48 kHz %8.2f ms   96 kHz %8.2f ms   96 / 48 = %.2f (goal: at most 2)\n", at48, at96, at96 / at48);
    }

    benchFolder.deleteRecursively();
    benchmark::Shutdown();
    return 0;
}
