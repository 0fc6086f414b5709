// Reads documents of the form LibraryXmlWriter writes. Every rule below is one that JUCE's parser
// applies the same way to such input; whatever JUCE would read by a rule of its own (other
// whitespace, single quotes, entities in capitals or in hex, comments, text, malformed UTF-8,
// attributes named twice or holding binary data) makes the reader give up, so that the caller
// reads the file with JUCE's parser instead and both ways always give the same tree.
#include "library/LibraryXml.h"

#include <cstring>

namespace qv::libraryxml
{
namespace
{
constexpr const char* header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// ASCII only: a name holding any other letter ends early here, and the check on what must follow
// the name then fails.
bool isNameCharacter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

/** The length of a well-formed UTF-8 sequence starting at p (no overlong forms, no surrogates,
    nothing past U+10FFFF), else 0. */
size_t utf8SequenceLength (const unsigned char* p, const unsigned char* end) noexcept
{
    // Reads p[0] unchecked, so the caller must have at least one byte left.
    const auto lead = p[0];
    size_t length = 0;
    // Most leads take any continuation byte second; four leads narrow the range. ED A0 80, for
    // example, would decode to the surrogate U+D800, so after ED the second byte may go no higher
    // than 9F.
    unsigned char secondLow = 0x80, secondHigh = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        secondLow = lead == 0xe0 ? 0xa0 : 0x80;
        secondHigh = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        secondLow = lead == 0xf0 ? 0x90 : 0x80;
        secondHigh = lead == 0xf4 ? 0x8f : 0xbf;
    }
    else
        return 0;

    // The length test comes first, so that p[1] is not read past the end.
    if ((size_t) (end - p) < length || p[1] < secondLow || p[1] > secondHigh)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return length;
}

// Expects a code point that entity() has already checked. 233 (0xE9) falls in the second branch:
// 0xc0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void appendUtf8 (std::string& text, juce::uint32 c)
{
    if (c < 0x80)
        text.push_back ((char) c);
    else if (c < 0x800)
    {
        text.push_back ((char) (0xc0 | (c >> 6)));
        text.push_back ((char) (0x80 | (c & 0x3f)));
    }
    else if (c < 0x10000)
    {
        text.push_back ((char) (0xe0 | (c >> 12)));
        text.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
        text.push_back ((char) (0x80 | (c & 0x3f)));
    }
    else
    {
        text.push_back ((char) (0xf0 | (c >> 18)));
        text.push_back ((char) (0x80 | ((c >> 12) & 0x3f)));
        text.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
        text.push_back ((char) (0x80 | (c & 0x3f)));
    }
}

/** The few names of a library file, each made into an identifier once instead of once per use. */
class Names
{
public:
    // Returned by value, since a later call may grow the vector and move its entries.
    juce::Identifier get (const char* text, size_t length)
    {
        for (const auto& known : names)
            if (known.first.size() == length && std::memcmp (known.first.data(), text, length) == 0)
                return known.second;
        names.emplace_back (std::string (text, length), juce::Identifier (juce::String::fromUTF8 (text, (int) length)));
        return names.back().second;
    }

private:
    std::vector<std::pair<std::string, juce::Identifier>> names;
};

// A cursor over bytes it does not own, which must outlive it. On success each parsing method
// leaves pos just after what it read; after a failure pos is left wherever it stopped, and the
// whole read is given up. The data needs no closing zero, as reads are bounded by size.
class Reader
{
public:
    Reader (const char* d, size_t s) : data (d), size (s) {}

    std::optional<juce::ValueTree> document (Layout& layout)
    {
        const auto headerLength = std::strlen (header);
        if (size < headerLength || std::memcmp (data, header, headerLength) != 0)
            return std::nullopt;
        pos = headerLength;
        skipSpaces();

        auto root = element (&layout);
        if (! root.has_value())
            return std::nullopt;

        // JUCE reads nothing after the root; only a document that ends there is of our form.
        skipSpaces();
        if (pos != size)
            return std::nullopt;
        return root;
    }

    // Adds to starts without clearing it, and leaves the entries added so far when it fails.
    std::optional<std::vector<juce::ValueTree>> children (size_t begin, size_t end, std::vector<size_t>& starts)
    {
        std::vector<juce::ValueTree> found;
        pos = begin;
        while (pos < end)
        {
            // Taken before the spaces are skipped, so the line break and indent count as part of
            // the child, as they do in element().
            starts.push_back (pos);
            skipSpaces();
            if (at ("</"))
                return std::nullopt;
            auto child = element (nullptr);
            if (! child.has_value())
                return std::nullopt;
            found.push_back (std::move (*child));
        }
        // The parser sees the whole document, not just the part up to end. A child that crosses
        // end, or that begins after it because only spaces were left, puts pos beyond end and is
        // refused here.
        if (pos != end)
            return std::nullopt;
        return found;
    }

private:
    // Relies on pos never passing size; otherwise size - pos would wrap round to a huge number.
    bool at (const char* text) const noexcept
    {
        const auto length = std::strlen (text);
        return size - pos >= length && std::memcmp (data + pos, text, length) == 0;
    }

    void skipSpaces() noexcept
    {
        while (pos < size && isSpace (data[pos]))
            ++pos;
    }

    size_t nameEnd (size_t from) const noexcept
    {
        while (from < size && isNameCharacter (data[from]))
            ++from;
        return from;
    }

    /** An element at pos and everything in it; layout, when given, gets where its children begin. */
    std::optional<juce::ValueTree> element (Layout* layout)
    {
        if (! at ("<"))
            return std::nullopt;
        const auto tagStart = ++pos;
        pos = nameEnd (pos);
        if (pos == tagStart)
            return std::nullopt;
        const auto tagLength = pos - tagStart;
        juce::ValueTree node (names.get (data + tagStart, tagLength));

        for (;;)
        {
            skipSpaces();
            if (at ("/>"))
            {
                pos += 2;
                // A root without children has its closing part at the "/>". With the 38-byte
                // header, two CR LF pairs and <A/>, the root begins at 42 and tailStart is 44.
                if (layout != nullptr)
                    layout->tailStart = pos - 2;
                return node;
            }
            if (at (">"))
            {
                ++pos;
                break;
            }
            // Whatever does not close the tag must be an attribute. One with an empty name is
            // refused, so the loop cannot stand still.
            if (! attribute (node))
                return std::nullopt;
        }

        for (;;)
        {
            // Kept from before the spaces because it is not yet known what follows: it becomes
            // either the start of a child or, at "</", the start of the closing part.
            const auto childStart = pos;
            skipSpaces();
            if (at ("</"))
            {
                if (layout != nullptr)
                    layout->tailStart = childStart;
                pos += 2;
                // The + 1 makes room for the '>', so the last test stays inside the data. The name
                // must match the opening tag and be followed directly by '>'; "</A >" is refused.
                if (size - pos < tagLength + 1 || std::memcmp (data + pos, data + tagStart, tagLength) != 0
                    || data[pos + tagLength] != '>')
                    return std::nullopt;
                pos += tagLength + 1;
                return node;
            }
            if (at ("<!") || at ("<?"))
                return std::nullopt;

            // Nested elements get no layout, so childStarts holds direct children of the root
            // only. Text between elements fails here too, as it does not begin with '<'.
            auto child = element (nullptr);
            if (! child.has_value())
                return std::nullopt;
            if (layout != nullptr)
                layout->childStarts.push_back (childStart);
            node.appendChild (*child, nullptr);
        }
    }

    bool attribute (juce::ValueTree& node)
    {
        const auto nameStart = pos;
        pos = nameEnd (pos);
        // No space is allowed around the '=', and only a double quote may open the value.
        if (pos == nameStart || ! at ("=\""))
            return false;

        // JUCE turns "base64:" attributes into binary data; a name given twice it keeps twice.
        static constexpr char binaryPrefix[] = "base64:";
        const auto nameLength = pos - nameStart;
        if (nameLength >= sizeof (binaryPrefix) - 1
            && std::memcmp (data + nameStart, binaryPrefix, sizeof (binaryPrefix) - 1) == 0)
            return false;
        const auto name = names.get (data + nameStart, nameLength);
        pos += 2;
        // Must come before setProperty, which would silently replace the first value.
        if (node.hasProperty (name))
            return false;

        auto value = quotedText();
        if (! value.has_value())
            return false;
        // Values are stored as strings, also those that look like numbers.
        node.setProperty (name, *value, nullptr);
        return true;
    }

    /** The text up to the closing quote, entities decoded; pos ends after the quote. */
    std::optional<juce::String> quotedText()
    {
        // An unsigned view, because a plain char may be signed and bytes from 0x80 up would then
        // compare as negative.
        const auto* bytes = reinterpret_cast<const unsigned char*> (data);
        const auto* end = bytes + size;
        text.clear();
        for (;;)
        {
            // Plain ASCII is copied in whole runs; only a quote, an ampersand, a zero or a
            // non-ASCII byte stops the run for a closer look.
            const auto runStart = pos;
            while (pos < size && bytes[pos] < 0x80 && data[pos] != '"' && data[pos] != '&' && data[pos] != 0)
                ++pos;
            text.append (data + runStart, pos - runStart);
            if (pos >= size || data[pos] == 0)
                return std::nullopt;

            if (data[pos] == '"')
            {
                ++pos;
                return juce::String::fromUTF8 (text.data(), (int) text.size());
            }
            if (data[pos] == '&')
            {
                if (! entity())
                    return std::nullopt;
                continue;
            }

            const auto length = utf8SequenceLength (bytes + pos, end);
            if (length == 0)
                return std::nullopt;
            text.append (data + pos, length);
            pos += length;
        }
    }

    // Decodes one entity at pos into text. The result is not scanned again: "&amp;lt;" gives '&',
    // then the run "lt;" is copied as it stands, so the value is "&lt;".
    bool entity()
    {
        static const std::pair<const char*, char> named[] = { { "&amp;", '&' },
                                                              { "&quot;", '"' },
                                                              { "&apos;", '\'' },
                                                              { "&lt;", '<' },
                                                              { "&gt;", '>' } };
        for (const auto& [spelling, character] : named)
        {
            if (at (spelling))
            {
                pos += std::strlen (spelling);
                text.push_back (character);
                return true;
            }
        }

        if (! at ("&#"))
            return false;
        pos += 2;
        juce::uint32 code = 0;
        int digits = 0;
        // Seven digits are enough for the largest code point, 1114111, and keep the sum far from
        // overflowing 32 bits. An eighth digit is left unread and then fails the test for ";".
        while (pos < size && data[pos] >= '0' && data[pos] <= '9' && digits < 7)
        {
            code = code * 10 + (juce::uint32) (data[pos++] - '0');
            ++digits;
        }
        // Hexadecimal forms end here with no digits, since 'x' is not one. For "&#233;" the code
        // grows 2, 23, 233 and passes.
        if (digits == 0 || ! at (";") || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        ++pos;
        appendUtf8 (text, code);
        return true;
    }

    const char* data;
    size_t size;
    size_t pos = 0;
    Names names;
    std::string text;
};
} // namespace

std::optional<juce::ValueTree> read (const char* data, size_t size, Layout& layout)
{
    layout = {};
    auto tree = Reader (data, size).document (layout);
    // A failed read may already have recorded some children, so the layout is emptied again.
    if (! tree.has_value())
        layout = {};
    return tree;
}

std::optional<std::vector<juce::ValueTree>> readChildren (const char* data, size_t size, size_t begin, size_t end,
                                                          std::vector<size_t>& childStarts)
{
    // Keeps pos within the data for the reader's size - pos sums. An empty range passes and gives
    // an empty list.
    if (begin > end || end > size)
        return std::nullopt;
    return Reader (data, size).children (begin, end, childStarts);
}
} // namespace qv::libraryxml
