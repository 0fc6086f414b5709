/*
 * Reads text dragged out of another program's session in two independent ways: as numbers that
 * give an event range, and as names that lead to an audio file. For the range, XML is walked into
 * lists of possible starts and ends, and the first pair that fits the sample becomes the trim. For
 * the file, the editor tries embedded paths first, then whole lines, then a library lookup of the
 * first line. The functions share no state and return an empty result when they find nothing.
 * Choosing the trim needs the sample's length and rate, so the file has to be loaded first.
 */
#include "editor/SessionDragText.h"

#include "editor/FileDrop.h"
#include "platform/Platform.h"

#include <array>

namespace qv::session
{
namespace
{
constexpr std::array<const char*, 7> audioExtensions { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".m4a", ".ogg" };
// A space is not a delimiter, so paths with spaces stay whole; quotes, angle brackets and "=" cut
// a path out of markup.
constexpr const char* pathDelimiters = "\t\n\r\"'<=>";
constexpr const char* numericCharacters = "0123456789.-";
// Limits the search to 8 starts by 8 ends, at most 64 pairs, however large the document is.
constexpr size_t maxPositions = 8;
constexpr int shownNameLength = 28;

void walk (const juce::XmlElement& element, EventPositions& positions)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        classifyRangeAttribute (positions, element.getAttributeName (i).toLowerCase(), element.getAttributeValue (i));

    // An element holding only its value counts like an attribute of that name.
    const auto* first = element.getFirstChildElement();
    // An empty element also gets here, but its empty value is discarded by classifyRangeAttribute.
    if (first == nullptr || first->isTextElement())
        classifyRangeAttribute (positions, element.getTagName().toLowerCase(), element.getAllSubText().trim());

    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            walk (*child, positions);
}

bool namesExistingFile (const juce::String& path)
{
    // The absolute check comes first because juce::File expects a full path.
    return juce::File::isAbsolutePath (path) && platform::isExistingFile (juce::File (path));
}

/** The text before an extension's occurrence back to the nearest delimiter, up to the extension's end. */
juce::String candidateEndingAt (const juce::String& text, int occurrence, int extensionLength)
{
    // In src="/a/My Kick.wav" the walk back stops at the opening quote and yields /a/My Kick.wav.
    int start = occurrence;
    while (start > 0 && juce::String (pathDelimiters).indexOfChar (text[start - 1]) < 0)
        --start;
    return text.substring (start, occurrence + extensionLength).trim();
}

juce::StringArray variantsOf (juce::String candidate)
{
    if (candidate.startsWithIgnoreCase ("file://"))
        candidate = juce::URL (candidate).getLocalFile().getFullPathName();

    // The literal spelling goes first, for names that really contain a percent sign;
    // "/a/Kick%201.wav" is then tried as "/a/Kick 1.wav". The last variant drops anything before
    // the first slash, so "path: /a/b.wav" gives "/a/b.wav".
    juce::StringArray variants { candidate, juce::URL::removeEscapeChars (candidate) };
    if (const int slash = candidate.indexOfChar ('/'); slash > 0)
        variants.add (candidate.substring (slash));
    return variants;
}

juce::String unquotedLine (const juce::String& line)
{
    return line.trim().unquoted();
}
} // namespace

EventPositions readEventPositions (const juce::String& text)
{
    EventPositions positions;
    // Text that is not XML parses to null and leaves both lists empty, which later means no trim.
    if (const auto xml = juce::parseXML (text))
        walk (*xml, positions);
    return positions;
}

// The name must already be in lower case, as the words are matched case-sensitively. They match
// anywhere in it, and start words win: "endoffset" counts as a start.
void classifyRangeAttribute (EventPositions& positions, const juce::String& lowerName, const juce::String& value)
{
    if (value.isEmpty() || ! value.containsOnly (numericCharacters))
        return;

    const auto isAny = [&lowerName] (std::initializer_list<const char*> words) {
        for (const auto* word : words)
            if (lowerName.contains (word))
                return true;
        return false;
    };

    if (isAny ({ "start", "begin", "offset" }))
        positions.starts.push_back (value.getDoubleValue());
    else if (isAny ({ "stop", "end" }))
        positions.ends.push_back (value.getDoubleValue());
}

// Returns the first pair, in document order of the starts, that spans more than 100 frames and
// ends within 1 % past the sample. With starts {0}, ends {50, 44100}, scale 1 and 88200 frames, 50
// is too short and 44100 fits. A start within the first frame, or an end within one frame of the
// length or beyond it, is returned as -1, so this gives { -1, 44100 }.
std::optional<TrimRange> fitEventRange (const EventPositions& positions, double scale, double lengthFrames)
{
    const auto numStarts = juce::jmin (positions.starts.size(), maxPositions);
    const auto numEnds = juce::jmin (positions.ends.size(), maxPositions);

    for (size_t i = 0; i < numStarts; ++i)
    {
        for (size_t j = 0; j < numEnds; ++j)
        {
            const double s = scale * positions.starts[i];
            const double e = scale * positions.ends[j];
            if (s >= 0.0 && e > s + 100.0 && e <= lengthFrames * 1.01)
                return TrimRange { s <= 1.0 ? -1.0 : s, e >= lengthFrames - 1.0 ? -1.0 : e };
        }
    }
    return std::nullopt;
}

std::optional<TrimRange> chooseTrimRange (const EventPositions& positions, double lengthFrames, double sampleRate)
{
    if (positions.starts.empty() || positions.ends.empty())
        return std::nullopt;
    // The unit is not known, so frames are tried before seconds. A range of 0.5 to 1.5 is far too
    // short in frames; at 44100 Hz it becomes 22050 to 66150.
    if (const auto asFrames = fitEventRange (positions, 1.0, lengthFrames))
        return asFrames;
    return fitEventRange (positions, sampleRate, lengthFrames);
}

// The order of the extensions decides, not the position in the text: an existing ".wav" wins over
// a ".flac" named earlier.
juce::String extractAudioPathCandidates (const juce::String& text)
{
    // Every ".wav" candidate before the first ".aif" one: ".aif" also finds the front of ".aiff",
    // which names no file, and the ".aiff" pass finds the real one.
    for (const auto* extension : audioExtensions)
    {
        const int extensionLength = (int) std::char_traits<char>::length (extension);
        for (int at = text.indexOfIgnoreCase (extension); at >= 0;
             at = text.indexOfIgnoreCase (at + extensionLength, extension))
            for (const auto& variant : variantsOf (candidateEndingAt (text, at, extensionLength)))
                if (namesExistingFile (variant))
                    return variant;
    }
    return {};
}

std::optional<juce::File> findPathLine (const juce::String& text, const juce::AudioFormatManager& formats)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        auto path = unquotedLine (line);
        if (path.startsWith ("~"))
            path = home + path.substring (1);
        // Only lines that are a full path from the root count, after "~" has been replaced by the
        // home folder.
        if (! path.startsWith ("/"))
            continue;

        const juce::File file (path);
        if (platform::isExistingFile (file) && isAudioFile (formats, file))
            return file;
    }
    return std::nullopt;
}

juce::String firstLine (const juce::String& text)
{
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty())
            return unquotedLine (line);
    return {};
}

std::optional<juce::File> findInLibrary (const FileBackedLibraryStore& store, const juce::String& name)
{
    // Ordered from exact to loose: "kick" is looked up as given, then as "kick.wav" and so on,
    // then by name. An entry whose file is gone is passed over for the next.
    std::vector<std::optional<juce::String>> lookups { store.findPathByFileName (name) };
    for (const auto* extension : audioExtensions)
        lookups.push_back (store.findPathByFileName (name + extension));
    lookups.push_back (store.findPathByName (name));

    for (const auto& path : lookups)
        if (path.has_value() && path->isNotEmpty() && platform::isExistingFile (juce::File (*path)))
            return juce::File (*path);
    return std::nullopt;
}

juce::String cannotResolve (const juce::String& name)
{
    return "CAN'T RESOLVE '" + name.substring (0, shownNameLength).toUpperCase()
           + "' / IMPORT AUDIO FOLDER + RESCAN, OR BOUNCE SELECTION FIRST";
}
} // namespace qv::session
