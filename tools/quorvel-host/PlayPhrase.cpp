/*
 * Plays four notes through a loaded plug-in offline, writes the result as a WAV file and prints
 * its level and the pitch measured for each note. The sample is named in the environment by
 * prepareAutoload() before the plug-in exists, whereas a preset is handed over as state
 * afterwards. playPhrase() then checks or applies these, renders block by block, saves and
 * measures. The same note list drives both the rendering and the measuring, so the positions
 * agree.
 */
#include "PlayPhrase.h"

#include "engine/SampleData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace qv::host
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double noteSeconds = 0.3;
constexpr double stepSeconds = 0.55; // the default 200 ms release ends before the next note
constexpr double tailSeconds = 0.4;

struct PhraseNote
{
    // Positions count samples from the start of the phrase; endSample is where the note-off falls.
    int note;
    int startSample;
    int endSample;
};

/** Root, major third, fifth, octave: each held for 0.3 s, one after another. */
std::vector<PhraseNote> phrase()
{
    // At 48 kHz a note lasts 14400 samples and the next starts 26400 after it, so the starts are
    // 0, 26400, 52800 and 79200, and the last note ends at 93600.
    std::vector<PhraseNote> notes;
    int start = 0;
    for (const int note : { 60, 64, 67, 72 })
    {
        notes.push_back ({ note, start, start + (int) (noteSeconds * sampleRate) });
        start += (int) (stepSeconds * sampleRate);
    }
    return notes;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const std::vector<PhraseNote>& notes)
{
    // The list must not be empty, as its last note sets the length: 93600 + 19200 = 112800
    // samples.
    const int total = notes.back().endSample + (int) (tailSeconds * sampleRate);
    const int channels = juce::jmax (1, instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> out (channels, total);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        // The last block is shorter: 112800 samples are 220 full blocks and 160 samples more.
        const int length = juce::jmin (blockSize, total - start);
        midi.clear();
        for (const auto& n : notes)
        {
            // The range includes the block's start and excludes its end, so an event on a boundary
            // is sent once. Event times count from the block's start: the note-off at 14400 falls
            // in the block from 14336, at offset 64.
            if (n.startSample >= start && n.startSample < start + length)
                midi.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) 112), n.startSample - start);
            if (n.endSample >= start && n.endSample < start + length)
                midi.addEvent (juce::MidiMessage::noteOff (1, n.note), n.endSample - start);
        }
        // The last argument lets the buffer keep its memory when the final block shrinks it.
        buffer.setSize (channels, length, false, false, true);
        buffer.clear();
        instance.processBlock (buffer, midi);
        for (int c = 0; c < channels; ++c)
            out.copyFrom (c, start, buffer, c, 0, length);
    }
    return out;
}

/** Pitch of a stretch of audio by normalised autocorrelation (50 Hz to 2 kHz), 0 when there is
    no clear period. */
double detectPitch (const float* x, int n)
{
    // The lags run from 24 to 960 samples. At least two of the longest periods, 1920 samples, are
    // needed for an answer.
    const int minLag = (int) (sampleRate / 2000.0), maxLag = (int) (sampleRate / 50.0);
    if (n < 2 * maxLag)
        return 0.0;

    // One lag beyond maxLag is computed too, so the peak test below has a right-hand neighbour at
    // maxLag; the search for the best value leaves it out.
    std::vector<double> correlation ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0, energyA = 0.0, energyB = 0.0;
        for (int i = 0; i + lag < n; ++i)
        {
            sum += (double) x[i] * x[i + lag];
            energyA += (double) x[i] * x[i];
            energyB += (double) x[i + lag] * x[i + lag];
        }
        // Dividing by both energies makes the result independent of loudness, with 1 for a perfect
        // repeat. Silence would divide by zero and counts as 0.
        correlation[(size_t) lag] = energyA > 0.0 && energyB > 0.0 ? sum / std::sqrt (energyA * energyB) : 0.0;
    }

    // The first peak that comes close to the best one: the fundamental rather than a multiple.
    const double best = *std::max_element (correlation.begin() + minLag, correlation.end() - 1);
    if (best < 0.5)
        return 0.0;
    // Twice the period matches about as well as the period itself: 261.63 Hz repeats after about
    // 183.5 samples and again after 367. Taking the highest value could therefore report an octave
    // too low.
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
    {
        const double a = correlation[(size_t) lag - 1], b = correlation[(size_t) lag], c = correlation[(size_t) lag + 1];
        if (b >= a && b >= c && b >= 0.9 * best)
        {
            // A parabola through the three points finds the peak between whole lags. With a =
            // 0.90, b = 1.00 and c = 0.96 at lag 183, the offset is 0.5 x -0.06 / -0.14 = 0.21 and
            // the pitch 261.99 Hz, where lag 183 alone would give 262.30. Three equal values leave
            // the offset at 0.
            const double denominator = a - 2.0 * b + c;
            const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
            return sampleRate / (lag + offset);
        }
    }
    return 0.0;
}

juce::String noteNameOf (double hz)
{
    if (hz <= 0.0)
        return "no pitch";
    // 442 Hz gives 69.08, so the nearest note is 69 and the text reads "A3 +8 ct", with middle C
    // named C3. A negative deviation brings its own minus sign.
    const double note = 69.0 + 12.0 * std::log2 (hz / 440.0);
    const int nearest = (int) std::lround (note);
    const int cents = (int) std::lround ((note - nearest) * 100.0);
    return juce::MidiMessage::getMidiNoteName (nearest, true, true, 3) + (cents >= 0 ? " +" : " ")
           + juce::String (cents) + " ct";
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // An existing file would otherwise be opened at its end and keep its old contents in front.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;
    // A writer that was created owns the stream, so the pointer lets go here. It must not do so
    // earlier, because on failure the stream still belongs to this function.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
/** The sample file the plug-in holds, from its own state inside the host's; empty when none. */
juce::String heldSamplePath (juce::AudioPluginInstance& instance)
{
    // The path lies under three layers: JUCE's binary XML, base64 text in its IComponent element,
    // and a ValueTree inside that.
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return {};

    juce::MemoryBlock componentState;
    componentState.fromBase64Encoding (component->getAllSubText());
    const auto tree = juce::ValueTree::readFromData (componentState.getData(), componentState.getSize());
    return tree.getChildWithName ("CurrentSample")["path"].toString();
}

/** Why the plug-in did not load the sample: its own decoding, run here on the same file, says. */
juce::String loadFailure (const juce::File& sample)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String error;
    // If the file decodes here, the cause is not the file, and a general message is returned.
    if (qv::decodeAudioFile (formats, sample, error) == nullptr)
        return error;
    return "the plug-in did not take it";
}

/** Hands a preset file to the plug-in as its component state, as a DAW restoring a project
    would. JUCE's VST3 hosting takes the component's bytes wrapped in its own XML form. */
bool applyPreset (juce::AudioPluginInstance& instance, const juce::File& preset)
{
    const auto xml = juce::parseXML (preset);
    if (xml == nullptr)
        return false;

    juce::MemoryBlock componentState;
    {
        // The stream trims the block to the written size when it is destroyed, so it has to go out
        // of scope before the block is encoded.
        juce::MemoryOutputStream stream (componentState, false);
        juce::ValueTree::fromXml (*xml).writeToStream (stream);
    }

    juce::XmlElement hostedState ("VST3PluginState");
    hostedState.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (hostedState, wrapped);
    // This call reports nothing back, so true means that the preset was parsed and handed over.
    instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    return true;
}
} // namespace

std::optional<PlayRequest> parsePlayRequest (const juce::StringArray& extra, juce::String& error)
{
    const int playIndex = extra.indexOf ("--play");
    const int presetIndex = extra.indexOf ("--preset");
    // Without --play or --preset nothing is played, and --out on its own has no effect.
    if (playIndex < 0 && presetIndex < 0)
        return std::nullopt;

    PlayRequest request;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Gives an empty string both for an absent option, whose index is -1, and for one that ends
    // the list.
    const auto valueAfter = [&] (int index) {
        return index >= 0 && index + 1 < extra.size() ? extra[index + 1] : juce::String();
    };

    if (playIndex >= 0)
    {
        if (valueAfter (playIndex).isEmpty())
        {
            // The request returned alongside an error is incomplete, so callers have to test error
            // first, as run() does.
            error = "--play needs an audio file.";
            return request;
        }
        request.sample = cwd.getChildFile (valueAfter (playIndex));
        if (! request.sample.existsAsFile())
            error = "No such file: " + request.sample.getFullPathName();
    }
    if (presetIndex >= 0)
    {
        if (valueAfter (presetIndex).isEmpty())
        {
            error = "--preset needs a preset file.";
            return request;
        }
        // Checked once the instance exists: constructing the plug-in installs the factory presets.
        request.preset = cwd.getChildFile (valueAfter (presetIndex));
    }

    const auto out = valueAfter (extra.indexOf ("--out"));
    request.output = cwd.getChildFile (out.isNotEmpty() ? out : juce::String ("quorvel-play.wav"));
    return request;
}

juce::String playUsage()
{
    return " [--play <audio file> | --preset <preset file>] [--out <file.wav>]";
}

void prepareAutoload (const PlayRequest& request)
{
    // The 1 replaces a value already set. With just a preset the variable is left as it was.
    if (request.sample != juce::File())
        ::setenv ("QUORVEL_AUTOLOAD", request.sample.getFullPathName().toRawUTF8(), 1);
}

int playPhrase (juce::AudioPluginInstance& instance, const PlayRequest& request)
{
    // The plug-in's saved state is asked which file it holds, as the load itself gives this tool
    // no result.
    if (request.sample != juce::File() && heldSamplePath (instance) != request.sample.getFullPathName())
    {
        std::cerr << "Could not load " << request.sample.getFullPathName() << ": " << loadFailure (request.sample) << "\n";
        return 1;
    }
    // This follows the sample check because a preset's state may name a different sample.
    if (request.preset != juce::File() && ! applyPreset (instance, request.preset))
    {
        std::cerr << "Could not read the preset " << request.preset.getFullPathName() << "\n";
        return 1;
    }

    instance.prepareToPlay (sampleRate, blockSize);
    const auto notes = phrase();
    const auto audio = render (instance, notes);
    instance.releaseResources();

    if (! writeWav (request.output, audio))
    {
        std::cerr << "Could not write " << request.output.getFullPathName() << "\n";
        return 1;
    }

    const auto* left = audio.getReadPointer (0);
    const int n = audio.getNumSamples();
    // The level and pitch are taken from the first channel, the peak from all of them.
    const double rms = audio.getRMSLevel (0, 0, n);
    std::cout << "play: " << (request.preset != juce::File() ? request.preset : request.sample).getFileName() << " -> "
              << request.output.getFullPathName() << "\n"
              << "  " << n << " samples at " << sampleRate << " Hz, " << audio.getNumChannels() << " channel(s)\n"
              << "  peak " << juce::Decibels::gainToDecibels (audio.getMagnitude (0, n)) << " dBFS ("
              << audio.getMagnitude (0, n) << ")\n"
              << "  rms " << juce::Decibels::gainToDecibels ((float) rms) << " dBFS (" << rms << ")\n";

    for (const auto& note : notes)
    {
        // The held part of each note, past its attack.
        const int skip = (int) (0.05 * sampleRate);
        // Skipping 2400 samples leaves 12000 of the held note, well above the 1920 that
        // detectPitch() needs.
        const double hz = detectPitch (left + note.startSample + skip, note.endSample - note.startSample - skip);
        std::cout << "  note " << juce::MidiMessage::getMidiNoteName (note.note, true, true, 3) << ": pitch "
                  << (hz > 0.0 ? juce::String (hz, 2) + " Hz" : juce::String ("-")) << " (" << noteNameOf (hz) << ")\n";
    }
    // A silent result counts as a failure, although the WAV file has been written by then.
    return audio.getMagnitude (0, n) > 0.0f ? 0 : 1;
}
} // namespace qv::host
