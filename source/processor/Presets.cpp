#include "processor/Presets.h"

#include "library/ContentFolders.h"
#include "model/StateIds.h"
#include "model/TextLimits.h"
#include "platform/FileReading.h"
#include "platform/Platform.h"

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
} // namespace qv
