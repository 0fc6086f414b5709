/*
 * Prints the loaded sample as WAV files in the Vault, either one file at its root note or a folder
 * of pads along a scale. Both print calls make sure the Vault folder exists, build a cleaned name,
 * pass each note through renderTokenToFile and list the takes again once everything is written.
 * The sample is picked up under stateLock for each note, while rendering and writing run outside
 * it.
 */
#include "processor/Printing.h"

#include "engine/OfflineRender.h"
#include "platform/Platform.h"
#include "processor/QuorvelProcessor.h"
#include "processor/VaultFiles.h"

namespace qv
{
namespace
{
constexpr int maxBaseNameLength = 40;
constexpr double printMaxSeconds = 60.0;

bool isForbiddenInFileName (juce::juce_wchar c)
{
    return c < 32 || c == 127 || juce::String ("\\/:*?\"<>|").containsChar (c);
}

juce::String withoutTrailingDotsAndBlanks (juce::String text)
{
    // The trim inside the loop can uncover another dot, so "Kick. ." needs two passes to become
    // "Kick". Windows does not keep trailing dots or blanks in names.
    while (text.isNotEmpty() && (text.endsWithChar ('.') || text.endsWithChar (' ')))
        text = text.dropLastCharacters (1).trim();
    return text;
}

juce::String twoDigits (int number)
{
    return juce::String (number).paddedLeft ('0', 2);
}
} // namespace

juce::String cleanTokenBaseName (const juce::String& sampleName)
{
    juce::String kept;
    for (auto p = sampleName.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isForbiddenInFileName (*p))
            kept += *p;

    // Each pass shortens the runs of blanks, and removed characters can create new ones: four
    // blanks become two, then one.
    while (kept.contains ("  "))
        kept = kept.replace ("  ", " ");

    kept = withoutTrailingDotsAndBlanks (kept.trim());

    // The cut may fall just after a blank, hence the second trim.
    if (kept.length() > maxBaseNameLength)
        kept = kept.substring (0, maxBaseNameLength).trim();

    return kept.isEmpty() ? juce::String ("TOKEN") : kept;
}

juce::String kitScaleWord (int kitScale)
{
    // Must pair the same numbers with the same scales as kitScaleOffsets, since printKit names the
    // folder from one and picks its notes from the other.
    switch (kitScale)
    {
        case 1: return "MAJOR";
        case 2: return "CHROMATIC";
        default: return "MINOR";
    }
}

// Semitones above the root, one per pad. Minor and major end on the octave, chromatic on the
// seventh semitone; any unknown number gives minor.
const std::array<int, kitPadCount>& kitScaleOffsets (int kitScale)
{
    static const std::array<int, kitPadCount> minor { 0, 2, 3, 5, 7, 8, 10, 12 };
    static const std::array<int, kitPadCount> major { 0, 2, 4, 5, 7, 9, 11, 12 };
    static const std::array<int, kitPadCount> chromatic { 0, 1, 2, 3, 4, 5, 6, 7 };

    switch (kitScale)
    {
        case 1: return major;
        case 2: return chromatic;
        default: return minor;
    }
}

juce::String QuorvelProcessor::makeTokenBaseName()
{
    const juce::ScopedLock lock (stateLock);
    return cleanTokenBaseName (currentSample.name);
}

juce::Result QuorvelProcessor::renderTokenToFile (int note, const juce::File& target)
{
    OfflineRenderRequest request;
    {
        // Only the hand-over happens under the lock: the playback sample is immutable, so the render
        // may go on with it while the message thread publishes a new one.
        const juce::ScopedLock lock (stateLock);
        if (currentSample.state != SampleState::loaded || currentSample.playback == nullptr)
            return juce::Result::fail ("No sample loaded.");
        request.sample = currentSample.playback;
        request.rootNote = audio.engine.rootNote.load();
    }

    request.note = note;
    request.engine = makeEngineSettings();
    request.lofi = makeLofiSettings();
    const auto* outputGain = audio.params.of<ParamIds::outputGain>();
    request.outputGainDb = outputGain != nullptr ? outputGain->load() : 0.0f;
    request.maxSeconds = printMaxSeconds;

    int renderedLength = 0;
    auto rendered = renderNoteOffline (request, renderedLength);
    // Checked before writing, so a silent render leaves no file behind.
    if (renderedLength <= 0)
        return juce::Result::fail ("The token rendered silent - nothing printed.");

    // The source refers to the rendered buffer without copying it, so the buffer must outlive the
    // write.
    juce::MemoryAudioSource source (rendered, false);
    const auto error = writeVaultWav (target, source, renderedLength, rendered.getNumChannels(), vaultSampleRate,
                                      vaultData.settings);
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

juce::Result QuorvelProcessor::printToken (juce::String* printedPath)
{
    const auto folder = getVaultDirectory();
    if (const auto created = platform::ensureDirectory (folder); created.failed())
        return created;

    const int root = audio.engine.rootNote.load();
    // An existing print is kept: the new file gets a number in brackets instead.
    const auto file = folder.getChildFile (makeTokenBaseName() + " " + getNoteName (root) + ".wav").getNonexistentSibling (true);

    if (const auto rendered = renderTokenToFile (root, file); rendered.failed())
        return rendered;

    listTakes (vaultData.takes);
    if (printedPath != nullptr)
        *printedPath = file.getFullPathName();
    return juce::Result::ok();
}

juce::Result QuorvelProcessor::printKit (juce::String* kitFolderPath)
{
    const auto vault = getVaultDirectory();
    if (const auto created = platform::ensureDirectory (vault); created.failed())
        return created;

    const int root = audio.engine.rootNote.load();
    const auto base = makeTokenBaseName();
    const int scale = vaultData.settings.kitScale;
    const auto kit = vault.getChildFile (base + " KIT " + kitScaleWord (scale) + " " + getNoteName (root))
                         .getNonexistentSibling (true);

    if (const auto created = platform::ensureDirectory (kit); created.failed())
        return created;

    const auto& offsets = kitScaleOffsets (scale);
    for (int pad = 1; pad <= kitPadCount; ++pad)
    {
        // Notes past the MIDI range collapse onto its end: root 120 in minor puts pads 5 to 8 all
        // on 127. The pad number in front keeps their file names apart.
        const int note = juce::jlimit (0, 127, root + offsets[(size_t) (pad - 1)]);
        const auto padFile = kit.getChildFile (twoDigits (pad) + " " + base + " " + getNoteName (note) + ".wav");

        if (const auto rendered = renderTokenToFile (note, padFile); rendered.failed())
        {
            // One failed pad discards the whole kit. The folder name was unused before this call,
            // so only this kit's files go.
            kit.deleteRecursively();
            return rendered;
        }
    }

    listTakes (vaultData.takes);
    if (kitFolderPath != nullptr)
        *kitFolderPath = kit.getFullPathName();
    return juce::Result::ok();
}
} // namespace qv
