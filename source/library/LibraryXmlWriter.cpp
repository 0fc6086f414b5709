// Writes a tree as juce::XmlElement::writeTo does with the default format: the UTF-8 declaration,
// CR LF line ends, two spaces of indent per level, attributes wrapped once a line's attributes
// pass 60 bytes, and every character outside JUCE's short list of plain ones escaped.
#include "library/LibraryXml.h"

#include <cstring>

namespace qv::libraryxml
{
namespace
{
// The limit must be exceeded, not just reached, before the next attribute goes on a new line.
constexpr int lineWrapLength = 60;
constexpr const char* newLine = "\r\n";
constexpr const char* header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

/** The characters JUCE's writer leaves as they are. */
struct PlainCharacters
{
    PlainCharacters()
    {
        for (int c = 'a'; c <= 'z'; ++c)
            plain[c] = plain[c - 'a' + 'A'] = true;
        for (int c = '0'; c <= '9'; ++c)
            plain[c] = true;
        // The four characters with named entities are absent here, which is what makes escaped()
        // stop at them. Others missing from the list, such as '^', are written as numbers.
        for (const char* c = " .,;:-()_+=?!$#@[]/|*%~{}'\\"; *c != 0; ++c)
            plain[(unsigned char) *c] = true;
    }

    bool plain[128] = {};
};

const PlainCharacters& plainCharacters()
{
    static const PlainCharacters table;
    return table;
}

/** The next character as juce::CharPointer_UTF8::getAndAdvance reads it, malformed bytes included. */
juce::uint32 nextCharacter (const unsigned char*& text) noexcept
{
    const auto byte = (juce::uint32) *text++;
    if (byte < 0x80)
        return byte;

    // The lead byte's high bits give the number of bytes to follow, three at most, and mask keeps
    // its payload. For C3 A9: one extra byte, n = 3, then (3 << 6) | 0x29 = 233.
    juce::uint32 n = byte, mask = 0x7f, bit = 0x40;
    int extraBytes = 0;
    while ((n & bit) != 0 && bit > 0x8)
    {
        mask >>= 1;
        ++extraBytes;
        bit >>= 1;
    }
    n &= mask;

    // Stops at the first byte that is not a continuation, so a sequence cut short never carries
    // the pointer past the closing zero.
    for (int i = 0; i < extraBytes && (*text & 0xc0) == 0x80; ++i)
        n = (n << 6) | (*text++ & 0x3f);
    return n;
}

/** Appends to a string that grows only now and then: the file is written in millions of pieces. */
class Output
{
public:
    explicit Output (std::string& target) : bytes (target)
    {
        // The string is kept longer than its content and written into directly; used is the real
        // length. Until the destructor trims it, the string's own size says nothing about the
        // document.
        bytes.resize (juce::jmax ((size_t) 4096, bytes.capacity()));
    }
    ~Output() { bytes.resize (used); }

    size_t size() const noexcept { return used; }

    void append (const char* text, size_t length)
    {
        // Doubles, or grows to the exact need when that is more. The text must not lie in the
        // target string itself, as growing may move it.
        if (bytes.size() - used < length)
            bytes.resize (juce::jmax (bytes.size() * 2, used + length));
        std::memcpy (bytes.data() + used, text, length);
        used += length;
    }

    void append (const char* text) { append (text, std::strlen (text)); }

    void append (size_t count, char c)
    {
        if (bytes.size() - used < count)
            bytes.resize (juce::jmax (bytes.size() * 2, used + count));
        std::memset (bytes.data() + used, c, count);
        used += count;
    }

    void push_back (char c)
    {
        // Doubling always makes room, because the constructor leaves at least 4096 bytes.
        if (used == bytes.size())
            bytes.resize (bytes.size() * 2);
        bytes[used++] = c;
    }

private:
    std::string& bytes;
    size_t used = 0;
};

/** Each name's bytes, looked up by the identifier's pooled text instead of measured every time. */
class NameBytes
{
public:
    std::pair<const char*, size_t> of (const juce::Identifier& name)
    {
        // Compares addresses, not text: equal identifiers share one pooled string. The kept
        // pointers stay good while the tree being written holds those identifiers.
        const auto* text = name.getCharPointer().getAddress();
        for (const auto& known : names)
            if (known.first == text)
                return known;
        names.emplace_back (text, std::strlen (text));
        return names.back();
    }

private:
    std::vector<std::pair<const char*, size_t>> names;
};

class Writer
{
public:
    Writer (std::string& target, Layout& targetLayout) : out (target), layout (targetLayout) {}

    bool document (const juce::ValueTree& root, const Unchanged* unchanged)
    {
        const auto count = root.getNumChildren();
        // The earlier start ends with the '>' of a root that had children, as this one must.
        const bool reusable = unchanged != nullptr && ! unchanged->start.empty() && count > 0
                              && unchanged->children.size() == (size_t) count;
        // The earlier bytes are copied without a check against the tree; that they still match is
        // up to the caller.
        if (reusable)
            out.append (unchanged->start.data(), unchanged->start.size());
        else if (! start (root))
            return false;

        if (count > 0)
        {
            for (int i = 0; i < count; ++i)
            {
                // Noted before the line break is written, so the offsets agree with those the
                // reader records.
                layout.childStarts.push_back (out.size());
                // Without a reusable start, every child is written anew, even one whose earlier
                // bytes were given.
                const auto earlier = reusable ? unchanged->children[(size_t) i] : std::string_view();
                if (! earlier.empty())
                    out.append (earlier.data(), earlier.size());
                else if (! childOfRoot (root.getChild (i)))
                    return false;
            }
            // Comes before endTag, whose first output is the line break that belongs to the
            // closing part.
            layout.tailStart = out.size();
            endTag (root, 0);
        }
        out.append (newLine);
        return true;
    }

    // Shared by document() and writeChild(), so a child written alone has the same bytes as in the
    // whole document.
    bool childOfRoot (const juce::ValueTree& child)
    {
        out.append (newLine);
        return element (child, 2);
    }

private:
    bool start (const juce::ValueTree& root)
    {
        out.append (header);
        if (! startTag (root, 0))
            return false;
        out.append (root.getNumChildren() == 0 ? "/>" : ">");
        return true;
    }

    bool startTag (const juce::ValueTree& node, int indent)
    {
        const auto tag = node.getType();
        const auto tagBytes = nameBytes.of (tag);
        out.append ((size_t) indent, ' ');
        out.push_back ('<');
        out.append (tagBytes.first, tagBytes.second);
        // Wrapped attributes line up under the first one. For "Sample" at indent 2 this is 2 + 6 +
        // 1 = 9 spaces, and the space in front of each attribute follows.
        return attributes (node, (size_t) (indent + tag.toString().length() + 1));
    }

    void endTag (const juce::ValueTree& node, int indent)
    {
        const auto tagBytes = nameBytes.of (node.getType());
        out.append (newLine);
        out.append ((size_t) indent, ' ');
        out.append ("</", 2);
        out.append (tagBytes.first, tagBytes.second);
        out.push_back ('>');
    }

    bool element (const juce::ValueTree& node, int indent)
    {
        if (! startTag (node, indent))
            return false;

        if (node.getNumChildren() == 0)
        {
            out.append ("/>", 2);
            return true;
        }

        out.push_back ('>');
        for (const auto& child : node)
        {
            out.append (newLine);
            if (! element (child, indent + 2))
                return false;
        }
        endTag (node, indent);
        return true;
    }

    // On false, part of the tag is already in the output; write and writeChild then clear
    // everything. The names member can be shared by all nodes because a node's attributes are
    // finished before its children begin.
    bool attributes (const juce::ValueTree& node, size_t wrapIndent)
    {
        const int count = node.getNumProperties();
        names.clear();
        for (int i = 0; i < count; ++i)
            names.push_back (node.getPropertyName (i));

        size_t lineLength = 0;
        for (int i = 0; i < count; ++i)
        {
            const auto& name = names[(size_t) i];
            const auto& value = node.getProperty (name);
            for (int j = 0; j < i; ++j)
                if (names[(size_t) j] == name)
                    return false;
            if (value.isBinaryData())
                return false;

            // Tested before an attribute is added, so a line may run past the limit. With
            // attributes of 30, 30 and 20 bytes, the third still fits as 60 is not over 60, and a
            // fourth would wrap at 80.
            if ((int) lineLength > lineWrapLength)
            {
                out.append (newLine);
                out.append (wrapIndent, ' ');
                lineLength = 0;
            }

            // Taken after any wrap, so the line break and indent do not count towards the line's
            // length.
            const auto start = out.size();
            const auto bytes = nameBytes.of (name);
            out.push_back (' ');
            out.append (bytes.first, bytes.second);
            out.append ("=\"", 2);
            escaped (value.toString());
            out.push_back ('"');
            lineLength += out.size() - start;
        }
        return true;
    }

    void escaped (const juce::String& text)
    {
        const auto& plain = plainCharacters().plain;
        auto* p = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
        for (;;)
        {
            // The closing zero is not marked plain, so it ends the run as well, and nextCharacter
            // then returns it as 0.
            const auto* run = p;
            while (*p < 0x80 && plain[*p])
                ++p;
            out.append (reinterpret_cast<const char*> (run), (size_t) (p - run));

            const auto c = nextCharacter (p);
            switch (c)
            {
                case 0: return;
                case '&': out.append ("&amp;", 5); break;
                case '"': out.append ("&quot;", 6); break;
                case '>': out.append ("&gt;", 4); break;
                case '<': out.append ("&lt;", 4); break;
                default:
                    // A malformed sequence may read as a plain character, which JUCE keeps as one.
                    if (c < 0x80 && plain[c])
                    {
                        out.push_back ((char) c);
                        break;
                    }
                    // Written as a decimal code point: a tab becomes "&#9;" and U+00E9 becomes
                    // "&#233;", a form the reader's entity() takes back.
                    out.append ("&#");
                    const auto number = std::to_string (c);
                    out.append (number.data(), number.size());
                    out.push_back (';');
                    break;
            }
        }
    }

    Output out;
    Layout& layout;
    NameBytes nameBytes;
    std::vector<juce::Identifier> names;
};
} // namespace

bool write (const juce::ValueTree& tree, std::string& bytes, Layout& layout, const Unchanged* unchanged)
{
    // Cleared first, so the views in unchanged must not point into this same string.
    bytes.clear();
    layout = {};
    // The Writer is a temporary that is gone before either branch runs. Its Output has by then
    // trimmed bytes to the real length, so the string is complete on true, and the clearing below
    // is not undone on false.
    if (Writer (bytes, layout).document (tree, unchanged))
        return true;

    bytes.clear();
    layout = {};
    return false;
}

bool writeChild (const juce::ValueTree& child, std::string& bytes)
{
    bytes.clear();
    // Needed only to construct the Writer; childOfRoot records no offsets.
    Layout unused;
    if (Writer (bytes, unused).childOfRoot (child))
        return true;

    bytes.clear();
    return false;
}
} // namespace qv::libraryxml
