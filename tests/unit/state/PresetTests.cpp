/*
 * Saves, lists, loads and steps through presets on a real QuorvelProcessor, using files in a
 * content folder that lasts only as long as its test. Most tests write small XML files by hand,
 * act through savePreset, loadPresetFile or stepPreset, and read the outcome from the raw attack
 * value, the snapshot's preset name or the whole state bytes. In the stepping tests attack works
 * as a fingerprint that tells which file was loaded. The content folder is declared ahead of the
 * processor throughout, so the environment variable is set before the processor is built and
 * outlives it.
 */
#include "StateTestSupport.h"
#include "HostileFiles.h"
#include "ProcessorInternals.h"

#include "processor/Presets.h"

using namespace qv;
using namespace qv::test;

namespace
{
// Used both for presets written by hand and for the expected text of saved ones, so it has to
// match the processor's own output, CRLF line ends and blank line included.
const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

// The smallest useful preset: one parameter and no CurrentSample, so loading it leaves the
// processor without a sample. The name goes in unescaped, so callers must pass text that needs no
// XML escaping.
juce::String presetXml (const juce::String& presetName, int attack)
{
    return header + "<Quorvel version=\"factory\" presetName=\"" + presetName + "\">\r\n  <PARAMS>\r\n"
           + "    <PARAM id=\"attack\" value=\"" + juce::String (attack) + "\"/>\r\n  </PARAMS>\r\n</Quorvel>\r\n";
}

// File name and inner preset name are separate arguments, so a test can make the two disagree. A
// failed ASSERT returns from this helper only; the calling test carries on.
void writePreset (const juce::File& folder, const juce::String& fileName, const juce::String& presetName, int attack)
{
    folder.createDirectory();
    ASSERT_TRUE (folder.getChildFile (fileName + ".quorvel").replaceWithText (presetXml (presetName, attack)));
}

// Keeps the order and any duplicates, which the tests on sorting and on a repeated P5 rely on.
juce::StringArray namesOf (const juce::Array<PresetEntry>& list)
{
    juce::StringArray names;
    for (const auto& e : list)
        names.add (e.name);
    return names;
}

// Gives the PARAM lines a processor with untouched parameters should save. The values come from
// the parameter tree and not the bare table, because a skewed default can differ in its last
// digits, and juce::var formats them as doubles, so 1 reads "1.0".
juce::String paramLines (QuorvelProcessor& p)
{
    juce::String lines;
    for (const auto& [id, value] : parameterDefaultsInTreeOrder (p))
        lines << "    <PARAM id=\"" << id << "\" value=\"" << juce::var (value).toString() << "\"/>\r\n";
    return lines;
}

/** Eight factory presets P1..P8 (attack 10..80) and no user presets. */
class PresetWalk : public ::testing::Test
{
protected:
    // Runs after the members are built, so presets installed by the processor are removed before
    // P1 to P8 are written.
    void SetUp() override
    {
        content.clearPresets();
        for (int i = 1; i <= 8; ++i)
            writePreset (content.factory(), "P" + juce::String (i), "P" + juce::String (i), 10 * i);
    }

    // Checks value and name together, because two files can carry the same preset name and only
    // attack then tells them apart. An empty name stands for the user's own sound, which is no
    // preset.
    void expectStep (int delta, int attack, const juce::String& name)
    {
        const auto result = p->stepPreset (delta);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // Attack passes through the normalised 0 to 1 range and back as a float, so an exact
        // comparison could fail on rounding.
        EXPECT_NEAR (rawValue (*p, "attack"), (float) attack, 0.01f);
        EXPECT_EQ (p->takeSnapshot().presetName, name);
    }

    // Must stay above p: members are built in this order and destroyed in reverse.
    ScopedContentFolder content;
    std::unique_ptr<QuorvelProcessor> p = std::make_unique<QuorvelProcessor>();
};
} // namespace

TEST (Presets, fileBytesFollowTheDefaultXmlFormat)
{
    ScopedContentFolder content;
    QuorvelProcessor p;
    ASSERT_TRUE (p.savePreset ("Player Prize").wasOk());

    // A saved preset holds all parameters, even those at their default, and an empty metadata
    // element. With no sample loaded there is no CurrentSample.
    const auto expected = header + "<Quorvel version=\"0.11.1\" presetName=\"Player Prize\">\r\n  <PARAMS>\r\n"
                          + paramLines (p) + "  </PARAMS>\r\n  <SampleMetadataStore/>\r\n</Quorvel>\r\n";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (content.user().getChildFile ("Player Prize.quorvel").loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), expected);
    // Saving also makes the new preset the current one.
    EXPECT_EQ (p.takeSnapshot().presetName, "Player Prize");
}

// A line breaks before the next attribute once the attributes on it take more than 60 characters.
// The name line shows it: 12 + 14 + 11 + 14 = 51 up to loopStart, then 12 for loopEnd makes 63, so
// trimStart starts a new line.
TEST (Presets, longAttributeRunsWrapAfterSixtyColumns)
{
    ScopedContentFolder content;
    TempFolder folder;
    QuorvelProcessor p;
    // The long folder name alone brings the path attribute to 55 characters, so with the temporary
    // folder in front it passes 60 and the first break falls right after it. The file is never
    // created, which leaves the sample missing.
    const auto path = folder.file ("a-folder-with-a-long-name-for-wrapping/gone.wav").getFullPathName();
    auto state = p.createStateTree (false);
    juce::ValueTree current ("CurrentSample");
    current.setProperty ("path", path, nullptr);
    current.setProperty ("name", "gone", nullptr);
    current.setProperty ("rootNote", 64, nullptr);
    state.appendChild (current, nullptr);
    ASSERT_TRUE (p.restoreFromStateTree (state, false));
    ASSERT_TRUE (p.savePreset ("W").wasOk());

    // Two columns of nesting, one for "<" and 13 for "CurrentSample" make 16; the extra space in
    // front of each continued line is the one that precedes every attribute.
    const juce::String indent (juce::String::repeatedString (" ", 16));
    const auto expected = header + "<Quorvel version=\"0.11.1\" presetName=\"W\">\r\n  <PARAMS>\r\n" + paramLines (p)
                          + "  </PARAMS>\r\n  <SampleMetadataStore/>\r\n" + "  <CurrentSample path=\"" + path + "\"\r\n"
                          + indent + " name=\"gone\" rootNote=\"64\" loopOn=\"0\" loopStart=\"0\" loopEnd=\"0\"\r\n"
                          + indent + " trimStart=\"-1.0\" trimEnd=\"-1.0\" fadeInMs=\"0.0\" fadeOutMs=\"0.0\"\r\n"
                          + indent + " fadeInCurve=\"0\" fadeOutCurve=\"0\"/>\r\n</Quorvel>\r\n";

    EXPECT_EQ (content.user().getChildFile ("W.quorvel").loadFileAsString(), expected);
}

// Factory presets come first, then user presets, each group sorted by itself. The order fits a
// comparison in upper case, where "_" (0x5F) follows "Z" (0x5A): a_b comes after aa, and _x comes
// last.
TEST (Presets, listIsSortedIgnoringCaseAndMatchesTheExtensionIgnoringCase)
{
    ScopedContentFolder content;
    QuorvelProcessor p;
    content.clearPresets();
    for (const char* name : { "b", "_x", "aa", "A" })
        writePreset (content.user(), name, name, 1);
    ASSERT_TRUE (content.user().getChildFile ("a_b.QUORVEL").replaceWithText (presetXml ("a_b", 1)));
    // Three entries that must stay out of the list: another extension, the right extension in the
    // middle of a name, and a folder named like a preset.
    content.user().getChildFile ("notes.txt").replaceWithText ("x");
    content.user().getChildFile ("old.quorvel.bak").replaceWithText ("x");
    content.user().getChildFile ("folder.quorvel").createDirectory();
    writePreset (content.factory(), "Zed", "Zed", 1);

    const auto list = p.listPresets();
    EXPECT_EQ (namesOf (list), juce::StringArray ({ "Zed", "A", "aa", "a_b", "b", "_x" }));
    EXPECT_TRUE (list[0].isFactory);
    EXPECT_FALSE (list[1].isFactory);
}

TEST (Presets, namesThatWouldLeaveTheUserFolderAreRefused)
{
    ScopedContentFolder content;
    QuorvelProcessor p;
    // Both kinds of slash are refused, whatever the platform's own separator is.
    for (const char* name : { "../escape", "sub/inner", "..\\escape", "/tmp/abs" })
    {
        const auto result = p.savePreset (name);
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_EQ (result.getErrorMessage(), "Not a valid preset name: " + juce::String (name));
    }
    // The user folder lies directly in the content folder, so a "../escape" that got through would
    // have landed here.
    EXPECT_FALSE (content.get().getChildFile ("escape.quorvel").exists());
    EXPECT_EQ (p.savePreset ("").getErrorMessage(), "Preset needs a name.");
    EXPECT_TRUE (p.takeSnapshot().presetName.isEmpty());

    // Dots alone stay inside the folder.
    ASSERT_TRUE (p.savePreset ("..").wasOk());
    // The name ".." plus the extension ".quorvel" gives three dots in a row.
    EXPECT_TRUE (content.user().getChildFile ("...quorvel").existsAsFile());
    // Blanks are not the empty name, so they are accepted, and saving under the same name again
    // succeeds.
    ASSERT_TRUE (p.savePreset ("  ").wasOk());
    ASSERT_TRUE (p.savePreset ("  ").wasOk());
}

// Stepping treats the sound in place before browsing as one more stop between the last preset and
// the first, so eight presets make a round of nine.
TEST_F (PresetWalk, walksThroughEveryPresetAndBringsTheOwnSoundBack)
{
    TempFolder folder;
    setRaw (*p, "attack", 777.0f);
    // Taken after attack is set, so the tree carries 777. The sample path names no file, which
    // gives the own sound a missing sample that has to come back with it.
    auto own = p->createStateTree (false);
    juce::ValueTree current ("CurrentSample");
    current.setProperty ("path", folder.file ("own.wav").getFullPathName(), nullptr);
    own.appendChild (current, nullptr);
    ASSERT_TRUE (p->restoreFromStateTree (own, false));
    const auto ownState = stateOf (*p);

    for (int i = 1; i <= 8; ++i)
        expectStep (1, 10 * i, "P" + juce::String (i));
    // The presets name no sample, so the own one must not linger while they are loaded.
    EXPECT_EQ (p->takeSnapshot().sampleState, SampleState::none);

    // The ninth step returns the own sound whole: no preset name, the same bytes, and the missing
    // sample known again.
    expectStep (1, 777, "");
    EXPECT_TRUE (sameBytes (stateOf (*p), ownState));
    EXPECT_EQ (p->takeSnapshot().sampleState, SampleState::missing);

    expectStep (1, 10, "P1");
    expectStep (-1, 777, "");
    expectStep (-1, 80, "P8");
    expectStep (-1, 70, "P7");
}

// Saving makes Mine current without any browsing having begun, so no own sound is held and the
// round has nine presets only. Mine is last, so one step forward reaches P1 and one back returns
// to Mine, saved with the default attack of 1.
TEST_F (PresetWalk, withoutASnapshotTheListWrapsAround)
{
    ASSERT_TRUE (p->savePreset ("Mine").wasOk());
    expectStep (1, 10, "P1");
    expectStep (-1, 1, "Mine");
}

TEST_F (PresetWalk, unreadablePresetsAreSteppedOver)
{
    // Two ways to be unusable: text that is no XML, and sound XML with a foreign root. Stepping
    // has to pass both in either direction, from P2 to P5 and back.
    content.factory().getChildFile ("P3.quorvel").replaceWithText ("not xml at all");
    content.factory().getChildFile ("P4.quorvel").replaceWithText ("<Other/>");
    expectStep (1, 10, "P1");
    expectStep (1, 20, "P2");
    expectStep (1, 50, "P5");
    expectStep (-1, 20, "P2");
}

TEST_F (PresetWalk, nothingLoadableReportsTheFirstFailure)
{
    content.clearPresets();
    writePreset (content.factory(), "Broken", "Broken", 1);
    content.factory().getChildFile ("Broken.quorvel").replaceWithText ("junk");
    setRaw (*p, "attack", 42.0f);
    const auto before = stateOf (*p);

    // When every candidate fails, the caller gets the reason from the first one, and neither the
    // sound nor the name has moved.
    EXPECT_EQ (p->stepPreset (1).getErrorMessage(), "Unreadable preset: Broken.quorvel");
    EXPECT_TRUE (sameBytes (stateOf (*p), before));
    EXPECT_TRUE (p->takeSnapshot().presetName.isEmpty());

    content.clearPresets();
    EXPECT_EQ (p->stepPreset (1).getErrorMessage(), "No presets installed.");
}

// The current preset is found by its file before its name. The copy is ninth in the list, so a
// step back gives P8; a match on the name "P2" could pick the factory entry in second place and
// give P1 instead.
TEST_F (PresetWalk, aCopiedPresetDoesNotTrapStepping)
{
    writePreset (content.user(), "P2 copy", "P2", 222);
    ASSERT_TRUE (p->loadPresetFile (content.user().getChildFile ("P2 copy.quorvel")).wasOk());
    EXPECT_EQ (p->takeSnapshot().presetName, "P2");

    expectStep (-1, 80, "P8");
    expectStep (1, 222, "P2");
    expectStep (-1, 80, "P8");
}

TEST_F (PresetWalk, aUserPresetShadowsTheFactoryOneOfTheSameName)
{
    setRaw (*p, "attack", 555.0f);
    ASSERT_TRUE (p->savePreset ("P5").wasOk());
    // Both P5 entries stay listed, the user's one at the end.
    EXPECT_EQ (namesOf (p->listPresets()).joinIntoString (","), "P1,P2,P3,P4,P5,P6,P7,P8,P5");

    // The saved (user) preset is the current one: the next step wraps to the first preset.
    expectStep (1, 10, "P1");

    // Known by name only, the later entry of that name counts.
    qv::test::internals (*p).currentPresetName = "P5";
    // Clearing the file leaves only the name to search by. The user's P5 in ninth place leads back
    // to P8; the factory P5 would have led to P4 with attack 40.
    qv::test::internals (*p).currentPresetFile = juce::File();
    expectStep (-1, 80, "P8");
}

// With its file deleted and its inner name not in the list, the loaded preset has no place to step
// from. Stepping then treats the present sound as the user's own.
TEST_F (PresetWalk, renamedPresetIsNotFoundAsCurrent)
{
    writePreset (content.user(), "Renamed", "Old Name", 5);
    ASSERT_TRUE (p->loadPresetFile (content.user().getChildFile ("Renamed.quorvel")).wasOk());
    EXPECT_EQ (p->takeSnapshot().presetName, "Old Name");
    content.user().getChildFile ("Renamed.quorvel").deleteFile();

    // Differs from the 5 in the file, so the last step proves that the live sound was kept and not
    // the preset as loaded.
    setRaw (*p, "attack", 333.0f);
    expectStep (1, 10, "P1");
    expectStep (-1, 333, "");
}

// --- Hostile preset files ----------------------------------------------------------------------

class HostilePreset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Any value away from the default of 1 would do; it makes a silent reset to defaults
        // visible.
        setRaw (p, "attack", 123.0f);
        before = stateOf (p);
    }

    juce::Result loadText (const juce::String& text)
    {
        const auto file = folder.file ("bad.quorvel");
        file.replaceWithText (text);
        return p.loadPresetFile (file);
    }

    // Compares with the bytes taken in SetUp, so it may be called repeatedly, but not after a load
    // that succeeded.
    void expectRefused (const juce::Result& result, const juce::String& message)
    {
        EXPECT_EQ (result.getErrorMessage(), message);
        EXPECT_TRUE (sameBytes (stateOf (p), before));
        EXPECT_TRUE (p.takeSnapshot().presetName.isEmpty());
    }

    ScopedContentFolder content;
    TempFolder folder;
    QuorvelProcessor p;
    juce::MemoryBlock before;
};

TEST_F (HostilePreset, missingRandomAndTruncatedFilesAreUnreadable)
{
    expectRefused (p.loadPresetFile (folder.file ("none.quorvel")), "Unreadable preset: none.quorvel");

    // The fixed seed repeats the same junk on every run. The range excludes its end, so sizes run
    // from 1 to 2047 bytes.
    juce::Random random (7);
    for (int i = 0; i < 50; ++i)
    {
        juce::MemoryBlock junk ((size_t) random.nextInt ({ 1, 2048 }));
        random.fillBitsRandomly (junk.getData(), junk.getSize());
        folder.file ("bad.quorvel").replaceWithData (junk.getData(), junk.getSize());
        expectRefused (p.loadPresetFile (folder.file ("bad.quorvel")), "Unreadable preset: bad.quorvel");
    }

    const auto full = presetXml ("T", 900);
    // The closing tag and its line end take 12 characters, so each cut tried here ends before that
    // tag and leaves the root element open.
    for (int length = 1; length < full.length() - 12; length += 7)
        expectRefused (loadText (full.substring (0, length)), "Unreadable preset: bad.quorvel");
}

TEST_F (HostilePreset, otherRootTypeIsNotAPreset)
{
    expectRefused (loadText (header + "<PARAMS/>"), "Not a Quorvel preset: bad.quorvel");
}

TEST_F (HostilePreset, deepNestingAndEntityBombsAreRefusedBeforeParsing)
{
    // A parser that calls itself for each level would run out of stack at this depth, so the
    // refusal has to come first.
    const int depth = 200000;
    const auto nested = "<Quorvel>" + juce::String::repeatedString ("<a>", depth)
                        + juce::String::repeatedString ("</a>", depth) + "</Quorvel>";
    expectRefused (loadText (nested), "Unreadable preset: bad.quorvel");

    // The entity contains itself, so expanding it would never end.
    const auto selfReferring = "<!DOCTYPE Quorvel [<!ENTITY a \"x&a;\">]><Quorvel version=\"&a;\"/>";
    expectRefused (loadText (selfReferring), "Unreadable preset: bad.quorvel");

    // Quoted '>' and comments do not confuse the check.
    ASSERT_TRUE (loadText (header + "<!-- <a><a> --><Quorvel presetName=\"x>y\"><PARAMS/></Quorvel>").wasOk());
    EXPECT_EQ (p.takeSnapshot().presetName, "x>y");
}

// The file is well formed and therefore accepted, but each unusable number is dropped and its
// parameter keeps its value. 1e999 is beyond a double, while -1e300 fits a double but not a float.
TEST_F (HostilePreset, absurdNumbersInEveryAttributeChangeNothing)
{
    for (const char* value : { "nan", "-inf", "1e999", "-1e300" })
    {
        juce::String params;
        for (const auto& [id, unused] : parameterDefaults())
            params << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
        const auto text = header + "<Quorvel version=\"" + value + "\" presetName=\"A\" guiScaleUI=\"" + value
                          + "\"><PARAMS>" + params + "</PARAMS></Quorvel>";
        ASSERT_TRUE (loadText (text).wasOk());
        for (auto* parameter : p.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue()));
        EXPECT_NEAR (rawValue (p, "attack"), 123.0f, 0.01f) << value;
        // The GUI scale belongs to the session, so a preset's guiScaleUI is ignored.
        EXPECT_EQ (p.getGuiScale(), 1.0f);
    }
}

// --- Preset folders holding what is no preset file ----------------------------------------------

/** A FIFO, links to a device and to a FIFO, and a file far larger than any preset: loading each
    returns at once with the reason, the preset that was loaded stays, and browsing passes over
    them to the next preset that is one. */
TEST (HostilePresetFiles, areRefusedWithoutBeingReadAndThePresetStays)
{
    ScopedContentFolder content;
    QuorvelProcessor p;
    content.clearPresets();
    const auto user = content.user();
    writePreset (user, "A", "A", 11);
    writePreset (user, "Z", "Z", 99);
    ASSERT_TRUE (p.loadPresetFile (user.getChildFile ("A.quorvel")).wasOk());
    const auto before = stateOf (p);

    const auto fifo = user.getChildFile ("x.quorvel");
    // Opening a FIFO that has no writer blocks, and /dev/zero never reaches an end, so both must
    // be recognised before any reading.
    ASSERT_TRUE (makeFifo (fifo));
    const auto zero = user.getChildFile ("zero.quorvel");
    ASSERT_TRUE (makeLink (zero, "/dev/zero"));
    const auto linkToFifo = user.getChildFile ("y.quorvel");
    ASSERT_TRUE (makeLink (linkToFifo, fifo.getFullPathName()));
    const auto huge = user.getChildFile ("huge.quorvel");
    // One byte over the limit of 4 MB.
    ASSERT_TRUE (makeSparseFile (huge, 4 * 1024 * 1024 + 1));

    const struct
    {
        juce::File file;
        juce::String message;
    } cases[] = {
        { fifo, "Not a regular file: " + fifo.getFullPathName() },
        { zero, "Not a regular file: " + zero.getFullPathName() },
        { linkToFifo, "Not a regular file: " + linkToFifo.getFullPathName() },
        { huge, "File too large (over 4.0 MB): " + huge.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Starts as ok, so a result that was never assigned cannot match the expected message.
        juce::Result result = juce::Result::ok();
        ASSERT_TRUE (returnsInTime ([&] { result = p.loadPresetFile (c.file); }, { fifo }));
        EXPECT_EQ (result.getErrorMessage(), c.message);
        EXPECT_TRUE (sameBytes (stateOf (p), before));
        EXPECT_EQ (p.takeSnapshot().presetName, "A");
    }

    // Listing does not look inside the files, so the unusable ones do appear; loading is what
    // turns them away.
    ASSERT_EQ (namesOf (p.listPresets()).joinIntoString (","), "A,huge,x,y,Z,zero");
    // From A the steps pass huge, x and y to reach Z, pass zero and wrap to A, then take the same
    // way back.
    const std::pair<int, const char*> steps[] = { { 1, "Z" }, { 1, "A" }, { -1, "Z" }, { -1, "A" } };
    for (const auto& [delta, name] : steps)
    {
        juce::Result result = juce::Result::fail ("not run");
        // The init capture is needed because C++17 lambdas cannot capture a structured binding
        // directly.
        ASSERT_TRUE (returnsInTime ([&, d = delta] { result = p.stepPreset (d); }, { fifo }));
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (p.takeSnapshot().presetName, name);
    }
}

/** A preset's name of megabytes is cut where it is read; a long real one is kept. */
TEST (HostilePresetFiles, aHugePresetNameIsCutWhereItIsRead)
{
    ScopedContentFolder content;
    QuorvelProcessor p;
    // Three megabytes stay under the file size limit, so the file is read and only the name is
    // shortened.
    const auto hugeName = juce::String::repeatedString ("N", 3 * 1024 * 1024);
    writePreset (content.user(), "Huge", hugeName, 5);
    ASSERT_TRUE (p.loadPresetFile (content.user().getChildFile ("Huge.quorvel")).wasOk());
    EXPECT_EQ (p.takeSnapshot().presetName, hugeName.substring (0, 1024));

    const auto longName = juce::String::repeatedString ("L", 1000);
    writePreset (content.user(), "Long", longName, 6);
    ASSERT_TRUE (p.loadPresetFile (content.user().getChildFile ("Long.quorvel")).wasOk());
    EXPECT_EQ (p.takeSnapshot().presetName, longName);
}
