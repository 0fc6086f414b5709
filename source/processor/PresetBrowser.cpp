#include "processor/PresetBrowser.h"

#include "model/StateIds.h"
#include "model/TextLimits.h"

namespace qv
{
namespace
{
/** A name that makes a file directly inside the folder: no separator of either platform (so
    neither "../x" nor an absolute path), and nothing the platform reads as a path of its own. */
bool isPlainFileName (const juce::String& name, const juce::File& folder)
{
    if (name.containsAnyOf ("/\\"))
        return false;
    return folder.getChildFile (name + presetFileExtension).getParentDirectory() == folder;
}

/** The list index of the current preset, -1 when none is current. The file decides first: a
    copied preset still carries the name of the one it was copied from, and going by that name
    would send every step back to the original. */
int findCurrentPreset (const juce::Array<PresetEntry>& list, const juce::String& name, const juce::File& file)
{
    if (name.isEmpty())
        return -1;

    for (int i = 0; i < list.size(); ++i)
        if (list.getReference (i).file == file)
            return i;

    for (int i = list.size(); --i >= 0;)
        if (list.getReference (i).name == name)
            return i;

    return -1;
}
} // namespace

PresetBrowser::PresetBrowser (CreateState createStateToUse, RestoreState restoreStateToUse)
    : createState (std::move (createStateToUse)), restoreState (std::move (restoreStateToUse))
{}

juce::Array<PresetEntry> PresetBrowser::listPresets() const
{
    juce::Array<PresetEntry> list;
    scanPresetFolder (list, getFactoryPresetDirectory(), true);
    scanPresetFolder (list, getUserPresetDirectory(), false);
    return list;
}

juce::Result PresetBrowser::savePreset (const juce::String& name)
{
    if (name.isEmpty())
        return juce::Result::fail ("Preset needs a name.");

    const auto folder = getUserPresetDirectory();
    if (! isPlainFileName (name, folder))
        return juce::Result::fail ("Not a valid preset name: " + name);

    auto tree = createState();
    tree.setProperty (StateIds::presetName, name, nullptr);

    folder.createDirectory();
    const auto file = folder.getChildFile (name + presetFileExtension);

    // writeTo goes through a temporary file, so a failed write leaves an older preset intact.
    const auto xml = tree.createXml();
    if (xml == nullptr || ! xml->writeTo (file))
        return juce::Result::fail ("Could not write " + file.getFullPathName());

    currentName = name;
    currentFile = file;
    return juce::Result::ok();
}

juce::Result PresetBrowser::loadPresetFile (const juce::File& file)
{
    juce::String error;
    const auto xml = readPresetXml (file, error);
    if (xml == nullptr)
        return juce::Result::fail (error);

    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! restoreState (tree))
        return juce::Result::fail ("Not a Quorvel preset: " + file.getFileName());

    // An empty name would read as "no preset" and make the next step start browsing afresh.
    const auto savedName = limitLength (tree[StateIds::presetName].toString(), maxNameLength);
    currentName = savedName.isNotEmpty() ? savedName : file.getFileNameWithoutExtension();
    currentFile = file;
    return juce::Result::ok();
}

juce::Result PresetBrowser::stepPreset (int delta)
{
    const auto list = listPresets();
    const auto n = list.size();
    if (n == 0)
        return juce::Result::fail ("No presets installed.");

    const int direction = delta < 0 ? -1 : 1;
    const auto current = findCurrentPreset (list, currentName, currentFile);

    int target;
    if (current < 0)
    {
        snapshot = createState();
        target = direction < 0 ? n - 1 : 0;
    }
    else
    {
        target = current + direction;
    }

    // Presets that fail to load are stepped over; each entry is tried at most once.
    auto firstFailure = juce::Result::ok();
    for (int attempt = 0; attempt < n; ++attempt, target += direction)
    {
        if (! juce::isPositiveAndBelow (target, n))
        {
            if (snapshot.isValid())
            {
                restoreState (snapshot.createCopy());
                currentName.clear();
                currentFile = juce::File();
                return juce::Result::ok();
            }
            target = (target + n) % n;
        }

        const auto loaded = loadPresetFile (list.getReference (target).file);
        if (loaded.wasOk())
            return loaded;
        if (firstFailure.wasOk())
            firstFailure = loaded;
    }

    return firstFailure;
}
} // namespace qv
