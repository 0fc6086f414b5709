/*
 * Carries out the editor's commands on the processor as free functions that touch no control.
 * Commands with something to say return a status line, which carries the processor's own message
 * and the error mark when the call failed; an empty optional means that nothing was done. Nothing
 * is remembered between calls: toggles and fade steps start from what the processor reports at
 * that moment.
 */
#include "editor/EditorCommands.h"

#include "engine/RootNote.h"
#include "processor/Parameters.h"
#include "processor/PlaybackSample.h"
#include "processor/Presets.h"
#include "processor/QuorvelProcessor.h"

namespace qv::commands
{
namespace
{
/** A note name with its octave, middle C "C3": "C-2" is 0 and "G8" 127. */
std::optional<int> noteFromName (const juce::String& token)
{
    const auto pitchClass = pitchClassOfLetter (token[0]);
    if (! pitchClass)
        return {};

    int note = *pitchClass;
    auto octaveText = token.substring (1);
    if (octaveText.startsWithChar ('#') || octaveText.startsWithChar ('b'))
    {
        note += octaveText[0] == '#' ? 1 : -1;
        octaveText = octaveText.substring (1);
    }

    const auto digits = octaveText.startsWithChar ('-') ? octaveText.substring (1) : octaveText;
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 2)
        return {};

    // "C3" gives 0 + 12 * (3 + 2) = 60. An accidental may cross into the next octave, so "Cb3" is
    // 59; only the final sum has to lie in 0..127.
    note += 12 * (octaveText.getIntValue() + 2);
    return note >= 0 && note <= 127 ? std::optional<int> (note) : std::nullopt;
}

std::optional<int> noteFromNumber (const juce::String& token)
{
    // The length is limited before the conversion, so a long run of digits cannot overflow the
    // int.
    if (token.isEmpty() || token.length() > 3 || ! token.containsOnly ("0123456789"))
        return {};
    const int note = token.getIntValue();
    return note <= 127 ? std::optional<int> (note) : std::nullopt;
}

int fadeCurve (const ProcessorSnapshot& view, Fade fade)
{
    return fade == Fade::in ? view.edits.fadeInCurve : view.edits.fadeOutCurve;
}
float fadeLength (const ProcessorSnapshot& view, Fade fade)
{
    return fade == Fade::in ? view.edits.fadeInMs : view.edits.fadeOutMs;
}

// Both values are set in one call, so the one that is not being edited has to be read from a
// snapshot first.
void setFade (QuorvelProcessor& processor, Fade fade, float ms, int curve)
{
    if (fade == Fade::in)
        processor.setFadeIn (ms, curve);
    else
        processor.setFadeOut (ms, curve);
}

status::Line errorOf (const juce::Result& result)
{
    return { result.getErrorMessage(), true };
}
} // namespace

juce::String rootNoteText (double value)
{
    const int note = (int) value;
    return getNoteName (note) + " " + juce::String (note);
}

std::optional<int> parseRootNote (const juce::String& text)
{
    const auto tokens = juce::StringArray::fromTokens (text.trim(), true);
    std::optional<int> named;
    for (const auto& token : tokens)
    {
        // A number wins at once and later tokens are not looked at, whereas a name is held back in
        // case a number follows. "C3 x" therefore gives nothing, but "62 x" gives 62.
        if (const auto number = noteFromNumber (token))
            return number;
        if (const auto note = noteFromName (token))
            named = note;
        else
            return {};
    }
    return named;
}

void setRootNote (QuorvelProcessor& processor, double sliderValue)
{
    processor.setRootNoteOverride ((int) sliderValue);
}

void setFadeLength (QuorvelProcessor& processor, Fade fade, double ms)
{
    const auto view = processor.takeSnapshot();
    setFade (processor, fade, (float) ms, fadeCurve (view, fade));
}

void stepFadeCurve (QuorvelProcessor& processor, Fade fade)
{
    const auto view = processor.takeSnapshot();
    // The index runs from 0 to numFadeCurves - 1 and starts again at 0 after the last.
    setFade (processor, fade, fadeLength (view, fade), (fadeCurve (view, fade) + 1) % numFadeCurves);
}

status::Line stepPreset (QuorvelProcessor& processor, int delta)
{
    const auto result = processor.stepPreset (delta);
    if (result.failed())
        return errorOf (result);
    // The snapshot is taken after the step, so the name is that of the state arrived at; an empty
    // name means that no preset is selected there.
    return { processor.takeSnapshot().presetName.isNotEmpty() ? prizeAwarded : tokenRestored, false };
}

juce::File defaultPresetFile()
{
    return getUserPresetDirectory().getChildFile ("Player Prize.quorvel");
}

std::optional<status::Line> savePreset (QuorvelProcessor& processor, const juce::File& chosen)
{
    // A cancelled dialog yields an empty file and so an empty name. Folder and extension are
    // dropped: "Lead.quorvel" in any folder is saved as "Lead".
    const auto name = chosen.getFileNameWithoutExtension();
    if (name.isEmpty())
        return {};

    const auto result = processor.savePreset (name);
    if (result.failed())
        return errorOf (result);
    return status::Line { prizeSaved + name, false };
}

bool isInsertable (const juce::File& chosen)
{
    // The empty file of a cancelled dialog fails this test too.
    return chosen.existsAsFile();
}

status::Line saveMetadata (QuorvelProcessor& processor)
{
    const auto result = processor.saveMetadata();
    if (result.failed())
        return errorOf (result);
    return { metadataSaved, false };
}

status::Line toggleLoop (QuorvelProcessor& processor)
{
    const auto result = processor.setSustainLoop (! processor.takeSnapshot().edits.loopOn);
    if (result.failed())
        return errorOf (result);
    return { loopUpdated, false };
}

std::optional<status::Line> flipReverse (QuorvelProcessor& processor)
{
    auto* parameter = processor.getParameterTree().getParameter (ParamIds::reverseOn);
    if (parameter == nullptr)
        return {};

    // The old state is kept because both the new value and the text depend on it after the
    // parameter has changed.
    const bool wasOn = parameter->getValue() > 0.5f;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (wasOn ? 0.0f : 1.0f);
    parameter->endChangeGesture();
    return status::Line { wasOn ? forward : reversed, false };
}
} // namespace qv::commands
