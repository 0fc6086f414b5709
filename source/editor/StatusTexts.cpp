#include "editor/StatusTexts.h"

#include "editor/look/Colours.h"

#include <cmath>

namespace qv::status
{
namespace
{
// Relies on savedMetadata and defaultNote being the lowest and highest values of the enum; a
// source added outside that span would get an empty label.
bool isKnown (RootNoteSource source) noexcept
{
    const auto value = (int) source;
    return value >= (int) RootNoteSource::savedMetadata && value <= (int) RootNoteSource::defaultNote;
}
} // namespace

Line forSampleState (SampleState state)
{
    switch (state)
    {
        case SampleState::loaded: return { readyPlayerOne, false };
        case SampleState::missing: return { missingSample, true };
        case SampleState::none: break;
    }
    return { insertSample, false };
}

juce::String prizeCounter (const juce::String& presetName)
{
    return "PRIZE COUNTER  /  " + (presetName.isEmpty() ? juce::String ("PLAYER 1") : presetName);
}

juce::String shownFileName (const juce::String& path)
{
    return juce::File (path).getFileName().toUpperCase();
}

juce::String rootSource (RootNoteSource source)
{
    return isKnown (source) ? getRootNoteSourceLabel (source) : juce::String();
}

juce::Colour rootSourceColour (RootNoteSource source)
{
    return juce::Colour (source == RootNoteSource::defaultNote ? colours::lightGrey : colours::amber);
}

juce::String fadeCurveButton (int curve)
{
    return getFadeCurveName (juce::jlimit (0, numFadeCurves - 1, curve)).toUpperCase();
}

juce::String voicesLine (int activeVoices, int voicesParameter, int lastNote)
{
    auto line = "VOICES " + juce::String (activeVoices) + " / " + juce::String (voicesParameter);
    // Note 0 is a real note; only a negative number means none.
    if (activeVoices > 0 && lastNote >= 0)
        line << "   " << getNoteName (lastNote);
    return line;
}

juce::String peak (const std::vector<float>& overview)
{
    float largest = 0.0f;
    for (const float value : overview)
        largest = juce::jmax (largest, std::abs (value));

    // The limit equals -80 dB and keeps zero away from the logarithm; an empty overview ends here
    // too. A largest value of 0.5 reads "-6.0 dB".
    if (largest <= 0.0001f)
        return "SILENT";
    return juce::String (juce::jmax (-100.0, 20.0 * std::log10 ((double) largest)), 1) + " dB";
}

juce::String infoLine (const ProcessorSnapshot& view)
{
    auto line = view.sampleName;

    if (const auto& sample = view.sample)
        line << "  /  " << juce::String (sample->sampleRate / 1000.0, 1) << "k  /  " << (int) sample->bitsPerSample
             << "-bit  /  PK " << peak (sample->overview);

    if (view.lastNote >= 0)
        line << "  /  MIDI " << view.lastNote << "  /  VEL " << juce::String (view.lastVelocity, 2);

    return line;
}
} // namespace qv::status
