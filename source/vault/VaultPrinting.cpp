/*
 * Turns offline renders into WAV files in the Vault folder. renderToken renders one request and
 * writes it to the file it is given. printToken and printKit pick free names, leave the audio to
 * the render callback they are handed, and list the takes again and report the path only once
 * rendering has succeeded.
 */
#include "vault/Vault.h"

#include "engine/OfflineRender.h"
#include "engine/RootNote.h"
#include "platform/Platform.h"
#include "vault/Printing.h"

namespace qv
{
namespace
{
constexpr double printMaxSeconds = 60.0;

juce::String twoDigits (int number)
{
    // Pad 7 becomes "07", so a kit's files sort by name in pad order.
    return juce::String (number).paddedLeft ('0', 2);
}
} // namespace

juce::Result Vault::renderToken (const OfflineRenderRequest& request, const juce::File& target) const
{
    auto printRequest = request;
    printRequest.maxSeconds = printMaxSeconds;

    int renderedLength = 0;
    auto rendered = renderNoteOffline (printRequest, renderedLength);
    if (renderedLength <= 0)
        return juce::Result::fail ("The token rendered silent - nothing printed.");

    // The source reads rendered in place without copying it, so the buffer has to outlive the
    // source.
    juce::MemoryAudioSource source (rendered, false);
    const auto error = writeVaultWav (target, source, renderedLength, rendered.getNumChannels(), vaultSampleRate, settings);
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

juce::Result Vault::printToken (const juce::String& baseName, int root, const RenderNote& render, juce::String* printedPath)
{
    const auto folder = getVaultDirectory();
    if (const auto created = platform::ensureDirectory (folder); created.failed())
        return created;

    const auto file = folder.getChildFile (baseName + " " + getNoteName (root) + ".wav").getNonexistentSibling (true);

    if (const auto rendered = render (root, file); rendered.failed())
        return rendered;

    listTakes (takes);
    if (printedPath != nullptr)
        *printedPath = file.getFullPathName();
    return juce::Result::ok();
}

juce::Result Vault::printKit (const juce::String& baseName, int root, const RenderNote& render, juce::String* kitFolderPath)
{
    const auto vault = getVaultDirectory();
    if (const auto created = platform::ensureDirectory (vault); created.failed())
        return created;

    const int scale = settings.kitScale;
    const auto kit = vault.getChildFile (baseName + " KIT " + kitScaleWord (scale) + " " + getNoteName (root))
                         .getNonexistentSibling (true);

    if (const auto created = platform::ensureDirectory (kit); created.failed())
        return created;

    const auto& offsets = kitScaleOffsets (scale);
    for (int pad = 1; pad <= kitPadCount; ++pad)
    {
        // Notes are held to the MIDI range: root 120 with an offset of 12 gives 132, which becomes
        // 127. Two pads can then share a note, and the pad number keeps their file names apart.
        const int note = juce::jlimit (0, 127, root + offsets[(size_t) (pad - 1)]);
        const auto padFile = kit.getChildFile (twoDigits (pad) + " " + baseName + " " + getNoteName (note) + ".wav");

        if (const auto rendered = render (note, padFile); rendered.failed())
        {
            // The folder was made for this call alone, so deleting it takes only the pads of the
            // failed kit.
            kit.deleteRecursively();
            return rendered;
        }
    }

    listTakes (takes);
    if (kitFolderPath != nullptr)
        *kitFolderPath = kit.getFullPathName();
    return juce::Result::ok();
}
} // namespace qv
