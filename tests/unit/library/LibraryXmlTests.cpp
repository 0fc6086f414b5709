// The library file's own XML writer and reader against JUCE's XmlElement and XmlDocument: the
// same bytes for every tree, the same tree for every file of the writer's form, and anything else
// left to JUCE.
#include "LibraryTestHelpers.h"
#include "library/LibraryXml.h"

#include <gtest/gtest.h>

namespace qv::test
{
namespace
{
// The reference the writer is measured against. The tree must be valid, since createXml gives null
// for an invalid one.
std::string juceBytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.createXml()->writeTo (out);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

/** The tree JUCE's parser gives for a file holding the bytes, as the store's fallback reads it. */
juce::ValueTree juceTreeOf (const std::string& bytes)
{
    TempFolder folder;
    const auto file = folder.file ("library.xml");
    file.replaceWithData (bytes.data(), bytes.size());
    // Goes through a real file so that JUCE does its own decoding of the bytes. When the parser
    // gives up, the result is an invalid tree, which callers can test with isValid.
    const auto xml = juce::parseXML (file);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

/** Texts that need every kind of care: escapes, line breaks, tabs, characters beyond ASCII (two,
    three and four bytes), every ASCII character, and lengths that wrap lines. */
juce::StringArray trickyTexts()
{
    juce::String everyAscii;
    // Starts at 1 because a zero character would end the string.
    for (int c = 1; c < 128; ++c)
        everyAscii += juce::String::charToString ((juce::juce_wchar) c);

    return { "",
             "plain",
             "a&b<c>d\"e'f",
             "tab\there",
             "line\r\nbreak\nand\rreturn",
             juce::String::fromUTF8 (u8"caf\u00e9 \u00fc\u00df"),
             juce::String::fromUTF8 (u8"\u65e5\u672c\u8a9e"),
             juce::String::fromUTF8 (u8"\U0001D11E clef"),
             everyAscii,
             juce::String::repeatedString ("long ", 30),
             "/q/Drums/Kick 01.wav",
             "{}[]|\\~%*$#@!?=+;:,.()_-" };
}

// Cases 3 and 4 both fall to the default, so about two values in five are texts. The doubles run
// from -1.0 to 498.875 in steps of an eighth, which binary floating point holds exactly.
juce::var randomValue (juce::Random& random, const juce::StringArray& texts)
{
    switch (random.nextInt (5))
    {
        case 0: return random.nextInt (2000) - 1000;
        case 1: return random.nextBool();
        case 2: return (double) random.nextInt (4000) / 8.0 - 1.0;
        default: return texts[random.nextInt (texts.size())];
    }
}

void addRandomProperties (juce::ValueTree& node, juce::Random& random, const juce::StringArray& texts)
{
    static const char* names[] = { "path", "name", "category", "uuid", "missing", "rootNote", "x", "a-b.c:d", "_u", "Z9" };
    // Up to eight settings drawn from ten names. A name drawn twice overwrites its earlier value,
    // so a node may end up with fewer properties than count, or with none. The bound of 10 below
    // must match the length of names.
    const int count = random.nextInt (9);
    for (int i = 0; i < count; ++i)
        node.setProperty (names[random.nextInt (10)], randomValue (random, texts), nullptr);
}

/** A library of samples, some with elements inside them, and now and then root attributes. */
juce::ValueTree makeRandomLibrary (juce::Random& random)
{
    const auto texts = trickyTexts();
    juce::ValueTree root ("QuorvelLibrary");
    if (random.nextInt (3) == 0)
        addRandomProperties (root, random, texts);

    // The count may be 0, which covers a root without children.
    const int count = random.nextInt (12);
    for (int i = 0; i < count; ++i)
    {
        juce::ValueTree child (random.nextInt (4) == 0 ? "RootDir" : "Sample");
        addRandomProperties (child, random, texts);
        if (random.nextInt (5) == 0)
        {
            // Item with Deeper inside it makes four levels below one another, so the indentation
            // of nested elements and their closing tags is compared too.
            juce::ValueTree inner ("Item");
            addRandomProperties (inner, random, texts);
            inner.appendChild (juce::ValueTree ("Deeper"), nullptr);
            child.appendChild (inner, nullptr);
        }
        root.appendChild (child, nullptr);
    }
    return root;
}
} // namespace

TEST (LibraryXml, writesTheBytesJuceWritesAndReadsTheTreeJuceReads)
{
    // The fixed seed gives the same trees on each run, so the round number printed on failure is
    // enough to find the tree again.
    juce::Random random (23);
    for (int round = 0; round < 400; ++round)
    {
        const auto tree = makeRandomLibrary (random);
        std::string bytes;
        libraryxml::Layout layout;
        ASSERT_TRUE (libraryxml::write (tree, bytes, layout)) << round;
        const auto expected = juceBytesOf (tree);
        ASSERT_EQ (bytes, expected) << round;

        libraryxml::Layout readLayout;
        const auto read = libraryxml::read (bytes.data(), bytes.size(), readLayout);
        ASSERT_TRUE (read.has_value()) << round;
        // The tree read back is compared with JUCE's reading of the same bytes, not with the tree
        // that was written: XML holds only text, so the ints, bools and doubles come back as
        // strings.
        const auto juceRead = juceTreeOf (bytes);
        EXPECT_TRUE (read->isEquivalentTo (juceRead)) << round;
        // Comparing the bytes as well covers the order of the attributes.
        EXPECT_EQ (juceBytesOf (*read), juceBytesOf (juceRead)) << round;
        // Reader and writer must agree on where each child starts, because those offsets are what
        // unchanged parts are cut out by, as the next test does.
        EXPECT_EQ (readLayout.childStarts, layout.childStarts) << round;
        // A root without children is written as a single self-closing tag, so no closing part
        // after a last child is there to compare.
        if (tree.getNumChildren() > 0)
            EXPECT_EQ (readLayout.tailStart, layout.tailStart) << round;
    }
}

TEST (LibraryXml, copiesTheUnchangedPartsItIsGiven)
{
    juce::Random random (5);
    auto tree = makeRandomLibrary (random);
    // Three children are the least that leave a copied child on both sides of the changed one.
    while (tree.getNumChildren() < 3)
        tree = makeRandomLibrary (random);

    std::string earlier;
    libraryxml::Layout layout;
    ASSERT_TRUE (libraryxml::write (tree, earlier, layout));

    tree.getChild (1).setProperty ("rootNote", 41, nullptr);
    libraryxml::Unchanged unchanged;
    // Everything before the first child: the header and the opening tag of the root. It can be
    // copied because only a child is changed here, not a property of the root.
    unchanged.start = std::string_view (earlier.data(), layout.childStarts[0]);
    // The empty view at index 1 asks for that child to be written afresh from the tree; the others
    // are the exact bytes from a child's start to its end. All of these views point into earlier,
    // which must stay alive and unmodified until the write is done.
    for (int i = 0; i < tree.getNumChildren(); ++i)
        unchanged.children.push_back (
            i == 1 ? std::string_view()
                   : std::string_view (earlier.data() + layout.childStarts[(size_t) i],
                                       layout.childEnd ((size_t) i) - layout.childStarts[(size_t) i]));

    std::string bytes;
    // Writes into a separate string, since the views still read from earlier. Reusing layout for
    // the output is fine because its offsets have already been turned into views.
    ASSERT_TRUE (libraryxml::write (tree, bytes, layout, &unchanged));
    EXPECT_EQ (bytes, juceBytesOf (tree));
}

TEST (LibraryXml, treesOnlyJuceWritesAreLeftToJuce)
{
    juce::ValueTree binary ("QuorvelLibrary");
    binary.appendChild (juce::ValueTree ("Sample", { { "blob", juce::var (juce::MemoryBlock ("abc", 3)) } }), nullptr);

    std::string bytes;
    libraryxml::Layout layout;
    EXPECT_FALSE (libraryxml::write (binary, bytes, layout));
    // A refused tree leaves no partial output behind that could be taken for a whole file.
    EXPECT_TRUE (bytes.empty());
}

// A file JUCE reads with malformed UTF-8 in it holds those very bytes in its texts; written again,
// they come out as JUCE's writer spells them.
TEST (LibraryXml, malformedTextsReadByJuceAreWrittenAsJuceWritesThem)
{
    const std::string badBytes[] = { "\xc3",     "\xc0\xa2", "\xe0\x80\xa2x", "\xed\xa0\x80", "\xf8\x88\x80\x80\x80",
                                     "\x80\xa2", "\xc1\xa1" };
    int readByJuce = 0;
    for (const auto& bad : badBytes)
    {
        // Apart from the bad bytes the file has the form of the writer, so they alone are the
        // reason for the refusal. The parts are joined at run time because in a single literal the
        // "b" would be read as one more digit of the hex escape before it.
        const auto file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvelLibrary>\r\n  <Sample path=\"a"
                          + bad + "b\"/>\r\n</QuorvelLibrary>\r\n";
        libraryxml::Layout layout;
        EXPECT_FALSE (libraryxml::read (file.data(), file.size(), layout).has_value());

        // Some of these end the text early, and JUCE's parser then gives up on the file.
        const auto tree = juceTreeOf (file);
        if (! tree.isValid())
            continue;
        ++readByJuce;

        std::string bytes;
        ASSERT_TRUE (libraryxml::write (tree, bytes, layout));
        EXPECT_EQ (bytes, juceBytesOf (tree)) << juce::String::toHexString (bad.data(), (int) bad.size());
    }
    // Guards against a test that passes by skipping: at least three of the seven texts must get
    // past JUCE's parser to the comparison of bytes.
    EXPECT_GE (readByJuce, 3);
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The text is a plain C string and ends at its first NUL, which is why the NUL case
// has a test of its own below.
struct OtherForm
{
    const char* label;
    const char* text;
};

class LibraryXmlOtherForm : public ::testing::TestWithParam<OtherForm>
{};

// Each of these JUCE reads by a rule of its own; the reader gives up and the store reads the file
// with JUCE's parser.
TEST_P (LibraryXmlOtherForm, isLeftToJucesParser)
{
    const std::string text (GetParam().text);
    libraryxml::Layout layout;
    EXPECT_FALSE (libraryxml::read (text.data(), text.size(), layout).has_value());
}

// A macro rather than a constant, so that the compiler can join it to the literals around it. It
// is the header the reader expects, which leaves the rest of each text as the only reason to
// refuse it.
#define QV_HEADER "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
INSTANTIATE_TEST_SUITE_P (
    Cases, LibraryXmlOtherForm,
    ::testing::Values (
        OtherForm { "noHeader", "<QuorvelLibrary/>" },
        OtherForm { "otherHeader", "<?xml version=\"1.0\"?><QuorvelLibrary/>" },
        OtherForm { "byteOrderMark", "\xef\xbb\xbf" QV_HEADER "<QuorvelLibrary/>" },
        OtherForm { "comment", QV_HEADER "<QuorvelLibrary><!-- hi --><Sample/></QuorvelLibrary>" },
        OtherForm { "processingInstruction", QV_HEADER "<QuorvelLibrary><?pi x?></QuorvelLibrary>" },
        OtherForm { "cdata", QV_HEADER "<QuorvelLibrary><![CDATA[x]]></QuorvelLibrary>" },
        OtherForm { "doctype", QV_HEADER "<!DOCTYPE x><QuorvelLibrary/>" },
        OtherForm { "text", QV_HEADER "<QuorvelLibrary>words</QuorvelLibrary>" },
        OtherForm { "singleQuotes", QV_HEADER "<QuorvelLibrary><Sample path='x'/></QuorvelLibrary>" },
        OtherForm { "spaceAroundEquals", QV_HEADER "<QuorvelLibrary><Sample path = \"x\"/></QuorvelLibrary>" },
        OtherForm { "capitalEntity", QV_HEADER "<QuorvelLibrary><Sample path=\"&AMP;\"/></QuorvelLibrary>" },
        OtherForm { "hexEntity", QV_HEADER "<QuorvelLibrary><Sample path=\"&#x41;\"/></QuorvelLibrary>" },
        OtherForm { "namedEntity", QV_HEADER "<QuorvelLibrary><Sample path=\"&nbsp;\"/></QuorvelLibrary>" },
        OtherForm { "zeroEntity", QV_HEADER "<QuorvelLibrary><Sample path=\"&#0;\"/></QuorvelLibrary>" },
        OtherForm { "attributeTwice", QV_HEADER "<QuorvelLibrary><Sample a=\"1\" a=\"2\"/></QuorvelLibrary>" },
        OtherForm { "binaryAttribute", QV_HEADER "<QuorvelLibrary><Sample base64:a=\"YWJj\"/></QuorvelLibrary>" },
        OtherForm { "otherClosingTag", QV_HEADER "<QuorvelLibrary><Sample></Other></QuorvelLibrary>" },
        OtherForm { "unclosed", QV_HEADER "<QuorvelLibrary><Sample/>" },
        OtherForm { "afterTheRoot", QV_HEADER "<QuorvelLibrary/>\r\n<Extra/>" },
        OtherForm { "nonAsciiName", QV_HEADER "<QuorvelLibrary><Sampl\xc3\xa9/></QuorvelLibrary>" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.label); });
#undef QV_HEADER

TEST (LibraryXml, aNulInATextIsLeftToJucesParser)
{
    // The length is given because the constructor would otherwise stop at the NUL after "a". The
    // 95 bytes are 42 of header and line ends, 16 of opening tag, 20 of Sample and 17 of closing
    // tag.
    const std::string text (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvelLibrary><Sample path=\"a\0b\"/></QuorvelLibrary>", 95);
    // Checks the hand-counted length: one too few would cut off the final bracket, so the reader
    // could refuse the text as unclosed and the NUL would go untested; one too many would take in
    // the literal's own terminator.
    ASSERT_EQ (text.back(), '>');
    libraryxml::Layout layout;
    EXPECT_FALSE (libraryxml::read (text.data(), text.size(), layout).has_value());
}
} // namespace qv::test
