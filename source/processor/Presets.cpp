#include "processor/Presets.h"

#include "library/ContentFolders.h"
#include "model/StateIds.h"
#include "model/TextLimits.h"
#include "platform/FileReading.h"
#include "platform/Platform.h"
#include "processor/QuorvelProcessor.h"

#include <algorithm>
#include <cstring>

namespace qv
{
namespace
{
// Windows orders file names ignoring case by comparing upper-case characters ("A", "aa", "a_b",
// "b", "_x"); Linux would not. Names equal but for case stay in a fixed order.
bool comesBefore (const juce::File& a, const juce::File& b)
{
    const auto& pathA = a.getFullPathName();
    const auto& pathB = b.getFullPathName();
    const auto ignoringCase = pathA.compareIgnoreCase (pathB);
    return ignoringCase != 0 ? ignoringCase < 0 : pathA.compare (pathB) < 0;
}

// --- Checking XML before the framework parses it -----------------------------------------------

/** Skips past the next occurrence of the terminator; false when there is none. */
bool skipPast (juce::String::CharPointerType& text, const char* terminator)
{
    const auto found = juce::CharacterFunctions::find (text, juce::CharPointer_ASCII (terminator));
    if (found.isEmpty())
        return false;
    text = found + (int) std::strlen (terminator);
    return true;
}

bool startsWith (juce::String::CharPointerType text, const char* prefix)
{
    return juce::CharacterFunctions::compareUpTo (text, juce::CharPointer_ASCII (prefix), (int) std::strlen (prefix)) == 0;
}

enum class TagEnd
{
    open,
    selfClosed,
    unterminated
};

/** Skips the rest of a start or end tag; quoted values may hold '>'. */
TagEnd skipTag (juce::String::CharPointerType& text)
{
    juce::juce_wchar quote = 0, previous = 0;
    while (! text.isEmpty())
    {
        const auto c = text.getAndAdvance();
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            return previous == '/' ? TagEnd::selfClosed : TagEnd::open;
        }
        previous = c;
    }
    return TagEnd::unterminated;
}

/** True for a whole document that is safe to give the framework's parser. The parser recurses
    once per nesting level and expands DTD entities without limit, so a hostile file could
    exhaust the stack; and it accepts some files cut short, which would then apply half a preset.
    Presets nest a few levels deep, declare no document type, and close every element. */
bool isCompleteShallowXml (const juce::String& text)
{
    auto p = text.getCharPointer();
    int depth = 0;
    bool sawElement = false;

    while (! p.isEmpty())
    {
        if (p.getAndAdvance() != '<')
            continue;

        if (startsWith (p, "?"))
        {
            if (! skipPast (p, "?>"))
                return false;
        }
        else if (startsWith (p, "!--"))
        {
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (startsWith (p, "![CDATA["))
        {
            if (! skipPast (p, "]]>"))
                return false;
        }
        else if (startsWith (p, "!"))
        {
            return false;
        }
        else if (startsWith (p, "/"))
        {
            if (skipTag (p) == TagEnd::unterminated || --depth < 0)
                return false;
        }
        else
        {
            const auto end = skipTag (p);
            if (end == TagEnd::unterminated)
                return false;
            sawElement = true;
            if (end == TagEnd::open && ++depth > maxStateTreeDepth)
                return false;
        }
    }
    return sawElement && depth == 0;
}

// --- Preset names ------------------------------------------------------------------------------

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

juce::File getFactoryPresetDirectory()
{
    return getContentDirectory().getChildFile ("Factory Presets");
}
juce::File getUserPresetDirectory()
{
    return getContentDirectory().getChildFile ("User Presets");
}

void scanPresetFolder (juce::Array<PresetEntry>& list, const juce::File& folder, bool isFactory)
{
    if (! platform::isExistingDirectory (folder))
        return;

    // Every file, tested by extension: wildcards are case-sensitive on some platforms.
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    files.removeIf ([] (const juce::File& f) { return ! f.hasFileExtension (presetFileExtension); });
    std::sort (files.begin(), files.end(), comesBefore);

    for (const auto& file : files)
        list.add ({ file.getFileNameWithoutExtension(), file, isFactory });
}

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file, juce::String& error)
{
    // A preset holds 27 parameters and one sample's settings, a few kilobytes: a file a thousand
    // times that size is no preset, and reading it whole could take all the memory there is.
    constexpr juce::int64 maxPresetBytes = 4 * 1024 * 1024;

    const auto unreadable = "Unreadable preset: " + file.getFileName();
    juce::String text;
    if (const auto read = platform::readRegularTextFile (file, maxPresetBytes, text); read.failed())
    {
        error = file.exists() ? read.getErrorMessage() : unreadable;
        return {};
    }

    auto xml = isCompleteShallowXml (text) ? juce::parseXML (text) : nullptr;
    error = xml != nullptr ? juce::String() : unreadable;
    return xml;
}

// --- The processor's preset operations ---------------------------------------------------------

juce::Array<PresetEntry> QuorvelProcessor::listPresets() const
{
    juce::Array<PresetEntry> list;
    scanPresetFolder (list, getFactoryPresetDirectory(), true);
    scanPresetFolder (list, getUserPresetDirectory(), false);
    return list;
}

juce::Result QuorvelProcessor::savePreset (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);

    if (name.isEmpty())
        return juce::Result::fail ("Preset needs a name.");

    const auto folder = getUserPresetDirectory();
    if (! isPlainFileName (name, folder))
        return juce::Result::fail ("Not a valid preset name: " + name);

    auto tree = createStateTree (false);
    tree.setProperty (StateIds::presetName, name, nullptr);

    folder.createDirectory();
    const auto file = folder.getChildFile (name + presetFileExtension);

    // writeTo goes through a temporary file, so a failed write leaves an older preset intact.
    const auto xml = tree.createXml();
    if (xml == nullptr || ! xml->writeTo (file))
        return juce::Result::fail ("Could not write " + file.getFullPathName());

    presets.currentName = name;
    presets.currentFile = file;
    return juce::Result::ok();
}

juce::Result QuorvelProcessor::loadPresetFile (const juce::File& file)
{
    const juce::ScopedLock lock (stateLock);

    juce::String error;
    const auto xml = readPresetXml (file, error);
    if (xml == nullptr)
        return juce::Result::fail (error);

    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! restoreFromStateTree (tree, false))
        return juce::Result::fail ("Not a Quorvel preset: " + file.getFileName());

    // An empty name would read as "no preset" and make the next step start browsing afresh.
    const auto savedName = limitLength (tree[StateIds::presetName].toString(), maxNameLength);
    presets.currentName = savedName.isNotEmpty() ? savedName : file.getFileNameWithoutExtension();
    presets.currentFile = file;
    return juce::Result::ok();
}

juce::Result QuorvelProcessor::stepPreset (int delta)
{
    const juce::ScopedLock lock (stateLock);

    const auto list = listPresets();
    const auto n = list.size();
    if (n == 0)
        return juce::Result::fail ("No presets installed.");

    const int direction = delta < 0 ? -1 : 1;
    const auto current = findCurrentPreset (list, presets.currentName, presets.currentFile);

    int target;
    if (current < 0)
    {
        presets.snapshot = createStateTree (false);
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
            if (presets.snapshot.isValid())
            {
                restoreFromStateTree (presets.snapshot.createCopy(), false);
                presets.currentName.clear();
                presets.currentFile = juce::File();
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
