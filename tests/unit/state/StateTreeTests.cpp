/*
 * Checks what QuorvelProcessor writes as its state and what it accepts back: the layout, the exact
 * bytes, the values dropped or defaulted on restore, and that damaged data leaves the processor as
 * it was. Trees come from createStateTree, are altered, and return either directly through
 * restoreFromStateTree or as bytes through setStateInformation, the way a host passes them. The
 * flag on both tree calls separates host state (true) from preset state (false), which leaves GUI
 * scale and vault settings alone. Before-and-after checks compare the bytes from stateOf, so a
 * test that changes the processor on purpose has to take its reference afterwards.
 */
#include "StateTestSupport.h"
#include "HostileFiles.h"
#include "ProcessorInternals.h"

#include "processor/StateStreamReader.h"

#include <cmath>

using namespace qv;
using namespace qv::test;

namespace
{

// Turns an altered tree into the framework's binary form, so that it can enter through
// setStateInformation. Unlike StreamEncoder it can only produce well-formed streams.
juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** The tone the state tests load: half a second at 48 kHz, 24-bit. */
const Tone stateTone { 440.0, 24000, 48000.0, 1, 24 };

// Builds a host state whose sample cannot be loaded, provided the caller's path names no audio
// file. The root goes in unclamped so that a test can pass one out of range. Trim, fade and loop
// are set away from their defaults to show that they are not taken over for a missing sample.
juce::ValueTree missingSampleState (QuorvelProcessor& p, const juce::String& path, int root)
{
    auto tree = p.createStateTree (true);
    juce::ValueTree current { "CurrentSample" };
    current.setProperty ("path", path, nullptr);
    current.setProperty ("name", "gone", nullptr);
    current.setProperty ("rootNote", root, nullptr);
    current.setProperty ("trimStart", 100.0, nullptr);
    current.setProperty ("fadeInMs", 12.0, nullptr);
    current.setProperty ("loopOn", true, nullptr);
    tree.appendChild (current, nullptr);
    return tree;
}
} // namespace

// Pins down names, order and value types together. The binary stream writes properties in tree
// order and tags each value with its type, so a reordered property or an int in place of a double
// would change the saved bytes.
TEST (StateTree, freshHostStateHasTheDocumentedLayout)
{
    QuorvelProcessor p;
    const auto tree = p.createStateTree (true);

    ASSERT_TRUE (tree.hasType ("Quorvel"));
    const char* names[] = { "version", "guiScaleUI", "vaultStereo", "vaultBits", "vaultKitScale" };
    ASSERT_EQ (tree.getNumProperties(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), names[i]);

    EXPECT_TRUE (tree["version"].isString());
    EXPECT_EQ (tree["version"].toString(), "0.11.1");
    EXPECT_TRUE (tree["guiScaleUI"].isDouble());
    EXPECT_EQ ((double) tree["guiScaleUI"], 1.0);
    EXPECT_TRUE (tree["vaultStereo"].isBool());
    EXPECT_TRUE ((bool) tree["vaultStereo"]);
    EXPECT_TRUE (tree["vaultBits"].isInt());
    EXPECT_EQ ((int) tree["vaultBits"], 16);
    EXPECT_EQ ((int) tree["vaultKitScale"], 0);

    // PARAMS has to come first and the metadata second, because the byte test encodes them in this
    // order.
    ASSERT_EQ (tree.getNumChildren(), 2);
    const auto params = tree.getChild (0);
    EXPECT_TRUE (params.hasType ("PARAMS"));
    EXPECT_EQ (params.getNumChildren(), 27);
    const auto metadata = tree.getChild (1);
    EXPECT_TRUE (metadata.hasType ("SampleMetadataStore"));
    EXPECT_EQ (metadata.getNumChildren(), 0);
    EXPECT_EQ (metadata.getNumProperties(), 0);
    // The element is absent, not empty, while no sample is known.
    EXPECT_FALSE (tree.getChildWithName ("CurrentSample").isValid());
}

TEST (StateTree, freshHostStateBytesMatchAHandEncodedStream)
{
    QuorvelProcessor p;

    // Each node is written as its type name, the property count, the name and value pairs, the
    // child count, and then the children in the same form.
    StreamEncoder e;
    e.text ("Quorvel");
    // A count is one byte telling how many bytes follow, then those bytes: 5 becomes 01 05, and 0
    // is a single zero byte.
    e.count (5);
    e.text ("version");
    // The size covers the type marker, the text and its terminator: six characters make 8.
    e.stringValue ("0.11.1");
    e.text ("guiScaleUI");
    e.doubleValue (1.0);
    e.text ("vaultStereo");
    e.boolValue (true);
    e.text ("vaultBits");
    // Five bytes of value, the marker and a 32-bit integer with the low byte first, so 16 is
    // stored as 01 10 00 00 00.
    e.intValue (16);
    e.text ("vaultKitScale");
    e.intValue (0);
    e.count (2);
    e.text ("PARAMS");
    // No properties on PARAMS itself, then 27 children.
    e.count (0);
    e.count (27);
    // Uses the defaults as the tree holds them; the table's rounded numbers could differ in the
    // last bits, which an exact comparison would not forgive.
    for (const auto& [id, value] : parameterDefaultsInTreeOrder (p))
    {
        e.text ("PARAM");
        e.count (2);
        e.text ("id");
        e.stringValue (id.c_str());
        e.text ("value");
        e.doubleValue (value);
        // Closes each PARAM with a child count of zero. Without it the reader would take the next
        // node's name for a count.
        e.count (0);
    }
    e.text ("SampleMetadataStore");
    e.count (0);
    e.count (0);

    EXPECT_TRUE (sameBytes (stateOf (p), e.bytes()));
}

// GUI scale and vault settings describe the session and not the sound, so a preset tree keeps only
// the version beside its two children.
TEST (StateTree, presetTreeCarriesNoSessionValues)
{
    QuorvelProcessor p;
    const auto tree = p.createStateTree (false);
    EXPECT_EQ (tree.getNumProperties(), 1);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "version");
    EXPECT_EQ (tree.getNumChildren(), 2);
}

TEST (StateTree, vaultValuesAreWrittenAndReadAsDocumented)
{
    QuorvelProcessor p;
    // Set on the internals directly, to see what is written for a depth other than 16 or 24: 20 is
    // stored as 16, and 32 as 24.
    qv::test::internals (p).vaultSettings.bits = 20;
    EXPECT_EQ ((int) p.createStateTree (true)["vaultBits"], 16);
    qv::test::internals (p).vaultSettings.bits = 32;
    EXPECT_EQ ((int) p.createStateTree (true)["vaultBits"], 24);

    auto tree = p.createStateTree (true);
    const struct
    {
        // Reading treats the two differently. The bit depth is taken as it stands, even 20, while
        // the kit scale is clamped to 0 to 2, so 7 becomes 2 and -1 becomes 0.
        int bits, kit, expectedKit;
    } cases[] = { { 20, 7, 2 }, { 24, -1, 0 }, { 16, 1, 1 } };
    for (const auto& c : cases)
    {
        tree.setProperty ("vaultBits", c.bits, nullptr);
        tree.setProperty ("vaultKitScale", c.kit, nullptr);
        tree.setProperty ("vaultStereo", false, nullptr);
        ASSERT_TRUE (p.restoreFromStateTree (tree, true));
        EXPECT_EQ (p.getVaultSettings().bits, c.bits);
        EXPECT_EQ (p.getVaultSettings().kitScale, c.expectedKit);
        EXPECT_FALSE (p.getVaultSettings().stereo);
    }

    // A preset never touches the session values.
    tree.setProperty ("vaultBits", 24, nullptr);
    // The loop ended with 16 bits and a scale of 1.0, so either of these two values would show if
    // a preset restore let it through.
    tree.setProperty ("guiScaleUI", 2.0, nullptr);
    p.restoreFromStateTree (tree, false);
    EXPECT_EQ (p.getVaultSettings().bits, 16);
    EXPECT_EQ (p.getGuiScale(), 1.0f);
}

TEST (StateTree, guiScaleThatIsNotFiniteOrPositiveReadsAsOne)
{
    QuorvelProcessor p;
    auto tree = p.createStateTree (true);
    // Covers values that are not finite, zero and negative ones, numbers given as text, and 1e300,
    // which is finite as a double but overflows the float the scale is kept in.
    const juce::var cases[] = { std::nan (""), INFINITY, -INFINITY, 0.0, -2.0, "nan", "inf", 1e300 };
    for (const auto& value : cases)
    {
        // Starts each round away from 1.0, so the result shows that a bad value resets the scale
        // and does not merely leave it alone.
        p.setGuiScale (1.75f);
        tree.setProperty ("guiScaleUI", value, nullptr);
        p.restoreFromStateTree (tree, true);
        EXPECT_EQ (p.getGuiScale(), 1.0f) << value.toString();
    }

    tree.setProperty ("guiScaleUI", 1.5, nullptr);
    p.restoreFromStateTree (tree, true);
    EXPECT_EQ (p.getGuiScale(), 1.5f);
}

TEST (StateTree, parametersMissingFromAnOldStateAreBackFilled)
{
    QuorvelProcessor source;
    setRaw (source, "lofiMix", 30.0f);
    setRaw (source, "reverseOn", 1.0f);
    setRaw (source, "attack", 250.0f);
    auto tree = source.createStateTree (true);
    auto params = tree.getChildWithName ("PARAMS");
    // Counts down because removing a child moves the later ones forward, and an upward loop would
    // skip some.
    for (int i = params.getNumChildren(); --i >= 0;)
    {
        const auto id = params.getChild (i)["id"].toString();
        if (id == "lofiMix" || id == "reverseOn" || id == "decay")
            params.removeChild (i, nullptr);
    }

    QuorvelProcessor p;
    // The target gets its own values for the three removed parameters, so that a default filled in
    // can be told from a value left alone.
    setRaw (p, "lofiMix", 40.0f);
    setRaw (p, "reverseOn", 1.0f);
    setRaw (p, "decay", 700.0f);
    ASSERT_TRUE (p.restoreFromStateTree (tree, true));

    // Two parameters have a fixed value when a state lacks them: lofiMix becomes 100 and not the
    // 40 set here, and reverseOn becomes 0. Decay has no such rule and stays at 700, while attack
    // takes the state's 250.
    EXPECT_EQ (rawValue (p, "lofiMix"), 100.0f);
    EXPECT_EQ (rawValue (p, "reverseOn"), 0.0f);
    EXPECT_NEAR (rawValue (p, "decay"), 700.0f, 0.01f); // other missing ones keep their value
    EXPECT_NEAR (rawValue (p, "attack"), 250.0f, 0.01f);

    // The framework took a complete copy: the caller's tree is untouched, the new state is whole.
    EXPECT_EQ (params.getNumChildren(), 24);
    // The saved state is complete again: the three parameters missing from the incoming tree are
    // back among the 27, each with a value.
    const auto saved = p.createStateTree (true).getChildWithName ("PARAMS");
    EXPECT_EQ (saved.getNumChildren(), 27);
    for (const auto& child : saved)
        EXPECT_TRUE (child.hasProperty ("value")) << child["id"].toString();
    // A ValueTree is a shared handle, so adopting the caller's node would let later parameter
    // changes write into the caller's tree.
    EXPECT_NE (p.getParameterTree().state.getParent(), tree);
}

TEST (StateTree, nonFiniteParameterValuesAreDropped)
{
    QuorvelProcessor p;
    setRaw (p, "attack", 300.0f);
    setRaw (p, "filterLP", 5000.0f);
    auto tree = p.createStateTree (false);
    auto params = tree.getChildWithName ("PARAMS");
    // One reference serves all rounds, since none of them may change anything.
    const auto before = stateOf (p);

    for (const juce::var& bad :
         { juce::var ("nan"), juce::var (std::nan ("")), juce::var ("-inf"), juce::var (1e300), juce::var (INFINITY) })
    {
        // Damages all 27 values at once. The tree is still accepted, because a bad number costs
        // only that one value and not the whole restore.
        for (auto child : params)
            child.setProperty ("value", bad, nullptr);
        ASSERT_TRUE (p.restoreFromStateTree (tree, false));
        for (auto* parameter : p.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue()));
        // Comparing the full host state also catches a parameter that fell back to its default,
        // which the check for finite values would let pass.
        EXPECT_EQ (stateOf (p), before) << bad.toString();
    }
}

// A sample that cannot be found keeps what is needed to find it again. The root is clamped, 200 to
// 127, and the edits return to their defaults: no trim (-1.0), no fade and no loop, although the
// state asked for 100, 12 ms and a loop.
TEST (StateTree, missingSampleKeepsPathNameAndRootForRecovery)
{
    QuorvelProcessor p;
    TempFolder folder;
    const auto gone = folder.file ("gone.wav").getFullPathName();

    ASSERT_TRUE (p.restoreFromStateTree (missingSampleState (p, gone, 200), true));
    EXPECT_EQ (p.takeSnapshot().sampleState, SampleState::missing);
    EXPECT_EQ (p.takeSnapshot().samplePath, gone);
    EXPECT_EQ (p.takeSnapshot().sampleName, "gone");
    EXPECT_EQ (p.takeSnapshot().rootNote, 127);
    EXPECT_EQ (p.takeSnapshot().edits.trimStart, -1.0);
    EXPECT_EQ (p.takeSnapshot().edits.fadeInMs, 0.0f);
    EXPECT_FALSE (p.takeSnapshot().edits.loopOn);

    // Saving again must not lose the path, so a missing sample is still written, with all twelve
    // properties and in a fixed order.
    const auto current = p.createStateTree (true).getChildWithName ("CurrentSample");
    ASSERT_TRUE (current.isValid());
    const char* names[] = { "path",      "name",    "rootNote", "loopOn",    "loopStart",   "loopEnd",
                            "trimStart", "trimEnd", "fadeInMs", "fadeOutMs", "fadeInCurve", "fadeOutCurve" };
    ASSERT_EQ (current.getNumProperties(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (current.getPropertyName (i).toString(), names[i]);
    EXPECT_EQ (current["path"].toString(), gone);
    EXPECT_EQ ((int) current["rootNote"], 127);
    EXPECT_FALSE ((bool) current["loopOn"]);
    EXPECT_EQ ((int) current["loopStart"], 0);
    EXPECT_EQ ((int) current["loopEnd"], 0);
    EXPECT_TRUE (current["trimStart"].isDouble());
    EXPECT_EQ ((double) current["trimStart"], -1.0);
    EXPECT_EQ ((double) current["fadeOutMs"], 0.0);

    // A later state without a sample goes back to none.
    ASSERT_TRUE (p.restoreFromStateTree (QuorvelProcessor().createStateTree (true), true));
    EXPECT_EQ (p.takeSnapshot().sampleState, SampleState::none);
    EXPECT_TRUE (p.takeSnapshot().samplePath.isEmpty());
    EXPECT_FALSE (p.createStateTree (true).getChildWithName ("CurrentSample").isValid());
}

TEST (StateTree, missingOrNoSampleSilencesTheEngine)
{
    TempFolder folder;
    const auto tone = writeTone (folder.file ("tone.wav"), stateTone);

    // Peak of a note played for two blocks; a third block ends it with all sound off.
    const auto playNote = [] (QuorvelProcessor& p) {
        // The peak is taken from the first channel over all three blocks, the one carrying all
        // sound off included, so the second playNote also catches a leftover that sounds at any
        // point.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer noteOn, nothing, allSoundOff;
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
        allSoundOff.addEvent (juce::MidiMessage::allSoundOff (1), 0);
        float loudest = 0.0f;
        for (auto* midi : { &noteOn, &nothing, &allSoundOff })
        {
            p.processBlock (buffer, *midi);
            loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
        }
        return loudest;
    };

    // One round restores a state whose sample is missing, the other a state that names none.
    // Either way the tone loaded before must stop being playable.
    for (const bool missing : { true, false })
    {
        QuorvelProcessor p;
        p.prepareToPlay (48000.0, 512);
        ASSERT_TRUE (p.loadSampleFile (tone).wasOk());
        // Proves that the note is audible to begin with; the silence checked later would mean
        // nothing otherwise.
        EXPECT_GT (playNote (p), 0.3f);

        // The state comes from a second processor, so it carries no trace of the tone loaded in p.
        QuorvelProcessor fresh;
        const auto state = missing ? missingSampleState (fresh, folder.file ("gone.wav").getFullPathName(), 69)
                                   : fresh.createStateTree (true);
        ASSERT_TRUE (p.restoreFromStateTree (state, true));
        EXPECT_EQ (p.takeSnapshot().sampleState, missing ? SampleState::missing : SampleState::none);
        // Compared with exactly zero, as any remainder would mean the engine still holds the old
        // sample.
        EXPECT_EQ (playNote (p), 0.0f) << (missing ? "missing" : "no sample") << ": the old sample must not play on";
    }
}

TEST (StateTree, relativeOrFolderPathCountsAsMissing)
{
    QuorvelProcessor p;
    TempFolder folder;
    for (const auto& path : { juce::String ("tone.wav"), folder.get().getFullPathName(), juce::String() })
    {
        ASSERT_TRUE (p.restoreFromStateTree (missingSampleState (p, path, 60), true));
        EXPECT_EQ (p.takeSnapshot().sampleState, SampleState::missing) << path;
    }
}

TEST (StateTree, loadedSampleRoundTripsThroughTheHostState)
{
    TempFolder folder;
    const auto tone = writeTone (folder.file ("tone.wav"), stateTone);

    QuorvelProcessor a;
    ASSERT_TRUE (a.loadSampleFile (tone).wasOk());
    // Trim, fades, loop, scale and vault settings are all moved off their defaults, so a field
    // that is not restored shows up in the final byte comparison.
    a.setTrimRange (1000.0, 20000.0);
    a.setFadeIn (15.0f, 2);
    a.setFadeOut (40.0f, 3);
    a.setLoopPoints (4000.0, 12000.0);
    setRaw (a, "reverseOn", 1.0f);
    a.rebuildPlaybackSample();
    a.setGuiScale (1.25f);
    a.setVaultSettings ({ false, 24, 1 });
    const auto first = stateOf (a);

    QuorvelProcessor b;
    // Only the bytes pass from a to b; the audio itself is loaded again from the path they
    // contain.
    b.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (b.takeSnapshot().sampleState, SampleState::loaded);
    // The root has to come from the saved state and not be worked out anew, or a user's choice
    // could change on reopening a project.
    EXPECT_EQ (b.takeSnapshot().rootInfo.source, RootNoteSource::savedMetadata);
    EXPECT_TRUE (b.takeSnapshot().rootInfo.description.startsWith ("from session state: "));
    EXPECT_EQ (b.takeSnapshot().edits.trimStart, 1000.0);
    EXPECT_EQ (b.takeSnapshot().edits.fadeOutCurve, 3);
    EXPECT_TRUE (b.takeSnapshot().edits.loopOn);
    EXPECT_EQ (b.getGuiScale(), 1.25f);
    // Saving b gives the same bytes as a, so repeated saving and opening does not drift.
    EXPECT_TRUE (sameBytes (stateOf (b), first));
}

TEST (StateTree, restoreRefusesOtherTreesAndChangesNothing)
{
    QuorvelProcessor p;
    setRaw (p, "drive", 55.0f);
    const auto before = stateOf (p);

    EXPECT_FALSE (p.restoreFromStateTree ({}, true));
    auto wrong = p.createStateTree (true);
    // The same contents under another type name: the root's type alone decides whether the tree is
    // accepted.
    auto renamed = juce::ValueTree ("Quorvel2");
    renamed.copyPropertiesAndChildrenFrom (wrong, nullptr);
    EXPECT_FALSE (p.restoreFromStateTree (renamed, true));
    EXPECT_TRUE (sameBytes (stateOf (p), before));
}

// --- Hostile host data -------------------------------------------------------------------------

class HostileState : public ::testing::Test
{
protected:
    // Attack, lofi, GUI scale and kit scale all leave their defaults, so a reset shows as clearly
    // as a foreign value would.
    void SetUp() override
    {
        setRaw (p, "attack", 123.0f);
        setRaw (p, "lofiOn", 1.0f);
        p.setGuiScale (1.5f);
        qv::test::internals (p).vaultSettings.kitScale = 2;
        remember();
    }

    // Must be called again after a test changes the processor on purpose; the checks would
    // otherwise compare with the state from SetUp.
    void remember()
    {
        before = stateOf (p);
        scaleBefore = p.getGuiScale();
    }

    // setStateInformation returns nothing, so a refusal can be seen only in the state being the
    // same before and after. The caller's text says which input broke that.
    void expectUnchangedAfter (const void* data, size_t size, const juce::String& what)
    {
        p.setStateInformation (data, (int) size);
        EXPECT_TRUE (sameBytes (stateOf (p), before)) << what;
        EXPECT_EQ (p.getGuiScale(), scaleBefore) << what;
    }

    QuorvelProcessor p;
    juce::MemoryBlock before;
    float scaleBefore = 1.0f;
};

TEST_F (HostileState, randomBytesChangeNothing)
{
    // The fixed seed makes a failure repeatable, and the index in the message tells which block
    // caused it. Sizes run from 1 to 4095 bytes.
    juce::Random random (1234);
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock junk ((size_t) random.nextInt ({ 1, 4096 }));
        random.fillBitsRandomly (junk.getData(), junk.getSize());
        expectUnchangedAfter (junk.getData(), junk.getSize(), "random " + juce::String (i));
    }

    // Random bytes behind a valid type name and counts: huge counts must not allocate their size.
    juce::Random tails (99);
    for (int i = 0; i < 200; ++i)
    {
        StreamEncoder e;
        e.text ("Quorvel");
        juce::MemoryBlock junk ((size_t) tails.nextInt ({ 1, 64 }));
        tails.fillBitsRandomly (junk.getData(), junk.getSize());
        e.raw (junk.getData(), junk.getSize());
        const auto bytes = e.bytes();
        // State is not compared here: with a valid root name in front, a few random tails may form
        // a stream that is rightly accepted.
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    }
    // The loop above holds no check of its own; getting here without a crash or a huge allocation
    // is the result.
    SUCCEED();
}

TEST_F (HostileState, everyTruncationChangesNothing)
{
    QuorvelProcessor other;
    // The other processor differs in attack and scale, so a restore that applied the part before
    // the cut would be noticed.
    setRaw (other, "attack", 900.0f);
    other.setGuiScale (2.0f);
    const auto full = stateOf (other);
    // Ends one byte short of the full size, so even a stream lacking only its last byte, the
    // metadata's child count, must be refused as a whole.
    for (size_t length = 1; length < full.getSize(); ++length)
        expectUnchangedAfter (full.getData(), length, "length " + juce::String ((int) length));

    // The uncut stream is accepted, which shows that the refusals above came from the cuts and not
    // from the data.
    p.setStateInformation (full.getData(), (int) full.getSize());
    EXPECT_EQ (p.getGuiScale(), 2.0f);
}

TEST_F (HostileState, wrongRootTypeChangesNothing)
{
    StreamEncoder e;
    // A well-formed stream of an empty node, refused for its name only.
    e.text ("PARAMS");
    e.count (0);
    e.count (0);
    const auto bytes = e.bytes();
    expectUnchangedAfter (bytes.getData(), bytes.getSize(), "PARAMS root");

    QuorvelProcessor other;
    auto tree = other.createStateTree (true);
    // Type names are compared with regard to case, so a copy that is complete in every other way
    // is still foreign.
    juce::ValueTree renamed ("quorvel");
    renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
    const auto stream = streamOf (renamed);
    expectUnchangedAfter (stream.getData(), stream.getSize(), "lower-case root");
}

TEST_F (HostileState, deepNestingChangesNothing)
{
    StreamEncoder e;
    // Deep enough that a reader calling itself once per level would exhaust the stack. Each level
    // takes five bytes, so the whole stream is only about a megabyte and no limit on size alone
    // would be likely to stop it.
    constexpr int depth = 200000;
    e.text ("Quorvel");
    e.count (0);
    e.count (1);
    for (int i = 0; i < depth; ++i)
    {
        e.text ("a");
        e.count (0);
        e.count (1);
    }
    // A childless node ends the chain, which leaves the stream well formed and its depth as the
    // only ground for refusal.
    e.text ("a");
    e.count (0);
    e.count (0);
    const auto bytes = e.bytes();
    expectUnchangedAfter (bytes.getData(), bytes.getSize(), "nested");

    // Nested lists inside a property value nest just as deep.
    StreamEncoder lists;
    lists.text ("Quorvel");
    lists.count (1);
    lists.text ("version");
    for (int i = 0; i < depth; ++i)
    {
        lists.count (3);
        lists.raw ("\x07\x01", 2);
    }
    const auto listBytes = lists.bytes();
    expectUnchangedAfter (listBytes.getData(), listBytes.getSize(), "nested lists");
}

TEST_F (HostileState, absurdNumbersInEveryPropertyLeaveTheInstanceSane)
{
    // A damaged scale reads as 1.0 by rule, so start from that scale.
    p.setGuiScale (1.0f);
    remember();

    const juce::var absurd[] = { std::nan (""), INFINITY, -INFINITY, 1e300, -1e300, "nan", "-inf", "1e999" };
    for (const auto& value : absurd)
    {
        auto tree = p.createStateTree (true);
        // Starts at 1 to leave the version, the first property, as it is; the others are the scale
        // and the three vault values.
        for (int i = 1; i < tree.getNumProperties(); ++i)
            tree.setProperty (tree.getPropertyName (i), value, nullptr);
        for (auto child : tree.getChildWithName ("PARAMS"))
            child.setProperty ("value", value, nullptr);
        const auto stream = streamOf (tree);
        // The kit scale stays at the 2 from SetUp, so vault values that are no usable number are
        // ignored. This differs from an ordinary number out of range such as 7, which is clamped.
        expectUnchangedAfter (stream.getData(), stream.getSize(), value.toString());
    }
}

TEST_F (HostileState, absurdNumbersInTheCurrentSampleReadAsDefaults)
{
    TempFolder folder;
    const auto tone = writeTone (folder.file ("tone.wav"), stateTone);
    for (const juce::var& value : { juce::var (std::nan ("")), juce::var (1e300), juce::var ("-1e999") })
    {
        auto tree = p.createStateTree (true);
        juce::ValueTree current ("CurrentSample");
        // The path names a real tone, so the sample loads and only the numbers beside it are
        // damaged.
        current.setProperty ("path", tone.getFullPathName(), nullptr);
        for (const char* id : { "rootNote", "loopOn", "loopStart", "loopEnd", "trimStart", "trimEnd", "fadeInMs",
                                "fadeOutMs", "fadeInCurve", "fadeOutCurve" })
            current.setProperty (id, value, nullptr);
        tree.appendChild (current, nullptr);
        const auto stream = streamOf (tree);
        p.setStateInformation (stream.getData(), (int) stream.getSize());

        EXPECT_EQ (p.takeSnapshot().sampleState, SampleState::loaded);
        // An unusable root reads as 60, and the edits read as untouched: -1.0 for both trim ends
        // and 0 for the fades. One bad number must not cost the user the sample.
        EXPECT_EQ (p.takeSnapshot().rootNote, 60);
        EXPECT_EQ (p.takeSnapshot().edits.trimStart, -1.0);
        EXPECT_EQ (p.takeSnapshot().edits.trimEnd, -1.0);
        EXPECT_EQ (p.takeSnapshot().edits.fadeInMs, 0.0f);
        EXPECT_EQ (p.takeSnapshot().edits.fadeOutMs, 0.0f);
        EXPECT_EQ (p.takeSnapshot().edits.fadeInCurve, 0);
    }
}

/** A host state naming a sample that is no regular file, or holds no audio: the restore returns,
    the sample is missing with its path and name kept for recovery, the load it met says why, and
    the library stays as it was. */
TEST (StateTree, aHostileSampleIsMissingAndTheRestoreReturns)
{
    TempFolder folder;
    QuorvelProcessor p;
    auto& library = p.getLibraryStore();
    const auto tone = writeTone (folder.file ("tone.wav"), stateTone);
    // Gives the library a record that a careless restore could overwrite; the root of 50 is looked
    // up again at the end of each round.
    SampleMetadata record;
    record.rootNote = 50;
    ASSERT_TRUE (library.save (tone.getFullPathName(), record).wasOk());
    ASSERT_TRUE (p.loadSampleFile (tone).wasOk());
    // Read after the tone was saved and loaded, so a later difference can only come from the
    // hostile files.
    const auto libraryBytes = library.getLibraryFile().loadFileAsString();
    const auto samplesBefore = library.getNumSamples();

    const auto fifo = folder.file ("x.wav");
    ASSERT_TRUE (makeFifo (fifo));
    const auto zero = folder.file ("zero.wav");
    ASSERT_TRUE (makeLink (zero, "/dev/zero"));
    // This one is a regular file, so it passes the check on the kind of file and is refused for
    // its contents.
    const auto promisesASecond = folder.file ("promises a second.wav");
    const auto header = wavFile (2, 48000, 16, false, 192000);
    ASSERT_TRUE (promisesASecond.replaceWithData (header.getData(), header.getSize()));

    const struct
    {
        juce::File file;
        juce::String loadError;
    } cases[] = {
        { fifo, "Not a regular file: " + fifo.getFullPathName() },
        { zero, "Not a regular file: " + zero.getFullPathName() },
        { promisesASecond, "Empty audio file: promises a second.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        auto tree = p.createStateTree (true);
        // The tree already holds the sample p has now, the tone or the previous round's file.
        // Since getChildWithName returns the first match, that entry has to go before the hostile
        // one is added.
        tree.removeChild (tree.getChildWithName ("CurrentSample"), nullptr);
        juce::ValueTree current { "CurrentSample" };
        current.setProperty ("path", c.file.getFullPathName(), nullptr);
        current.setProperty ("name", "hostile", nullptr);
        tree.appendChild (current, nullptr);
        const auto bytes = streamOf (tree);

        // A restore that tried to read the FIFO or the endless device might never return, so the
        // time it takes is part of the check.
        ASSERT_TRUE (returnsInTime ([&] { p.setStateInformation (bytes.getData(), (int) bytes.getSize()); }, { fifo }));
        EXPECT_EQ (p.takeSnapshot().sampleState, SampleState::missing);
        EXPECT_EQ (p.takeSnapshot().samplePath, c.file.getFullPathName());
        EXPECT_EQ (p.takeSnapshot().sampleName, "hostile");
        // The tone played before must not remain behind a snapshot that says missing.
        EXPECT_EQ (p.getSampleData(), nullptr);

        // The restore gives no reason, so the same file is loaded once more through the recovery
        // call, whose result carries the message.
        juce::Result load = juce::Result::ok();
        ASSERT_TRUE (returnsInTime ([&] { load = p.recoverMissingFromFile (c.file); }, { fifo }));
        EXPECT_EQ (load.getErrorMessage(), c.loadError);
        // A failed recovery leaves the sample missing, so the user can still try another file.
        EXPECT_EQ (p.takeSnapshot().sampleState, SampleState::missing);

        // Count, file text and the tone's own record are all compared, so neither an added entry
        // nor a rewritten one goes unnoticed.
        EXPECT_EQ (library.getNumSamples(), samplesBefore);
        EXPECT_EQ (library.getLibraryFile().loadFileAsString(), libraryBytes);
        EXPECT_EQ (library.load (tone.getFullPathName())->rootNote, 50);
    }
}

/** Names and paths of many megabytes in a host state are cut where they are read, so the editor
    never has to lay them out; a sample's own name stays whole. */
TEST (StateTree, hugeNamesAndPathsAreCutWhereTheyAreRead)
{
    QuorvelProcessor p;
    const auto hugeName = juce::String::repeatedString ("n", 20 * 1024 * 1024);
    // The leading slash makes it an absolute path, so it differs from a usable one only in its
    // length.
    const auto hugePath = "/" + juce::String::repeatedString ("p", 20 * 1024 * 1024) + ".wav";

    auto tree = p.createStateTree (true);
    juce::ValueTree current { "CurrentSample" };
    current.setProperty ("path", hugePath, nullptr);
    current.setProperty ("name", hugeName, nullptr);
    tree.appendChild (current, nullptr);
    const auto bytes = streamOf (tree);
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());

    EXPECT_EQ (p.takeSnapshot().sampleState, SampleState::missing);
    EXPECT_EQ (p.takeSnapshot().sampleName, hugeName.substring (0, 1024));
    // Names are cut to 1024 characters and paths to 32767, here the slash and 32766 times "p". The
    // extension is lost with the rest, but such a path could name no file anyway.
    EXPECT_EQ (p.takeSnapshot().samplePath, hugePath.substring (0, 32767));

    // A real name a thousand characters long is kept as it is.
    const auto longName = juce::String::repeatedString ("x", 1000);
    // current is a handle on the node already inside tree, so changing it here changes what the
    // next streamOf writes.
    current.setProperty ("name", longName, nullptr);
    current.setProperty ("path", "/nowhere/" + longName + ".wav", nullptr);
    const auto real = streamOf (tree);
    p.setStateInformation (real.getData(), (int) real.getSize());
    EXPECT_EQ (p.takeSnapshot().sampleName, longName);
    // At 9 + 1000 + 4 = 1013 characters the path is far below its limit, and the name of 1000 is
    // just below 1024, so both come back whole.
    EXPECT_EQ (p.takeSnapshot().samplePath, "/nowhere/" + longName + ".wav");
}
