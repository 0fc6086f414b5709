/*
 * Prints tokens and kits from a processor into a temporary vault, then checks the names, audio
 * format, pitch and error texts of what lands on disk. PrintFixture puts a generated sine straight
 * into the processor's internals, so the tests need no sample file and can choose name, root note
 * and level. A print reads that playback sample and the vault settings, writes below the folder
 * named by QUORVEL_VAULT_DIR and hands back the path. Settings therefore have to be changed after
 * the fixture is built and before the print call.
 */
#include "VaultTestHelpers.h"
#include "ProcessorInternals.h"

#include "AudioMeasure.h"
#include "engine/VoiceEngine.h"
#include "TestFiles.h"
#include "vault/Printing.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv
{
namespace
{
using test::childNames;
using test::readWav;
using test::ScopedEnvironment;
using test::ScopedVaultFolder;

// Equal temperament with note 69 at 440 Hz: note 60 gives 440 * 2^(-9/12), about 261.63 Hz.
double noteHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

/** A processor holding a one-second sine at the pitch of its root note as its playback sample. */
struct PrintFixture
{
    // An amplitude of zero gives a sample that is loaded but silent, which is a different failure
    // from having no sample at all.
    explicit PrintFixture (const juce::String& name = "Bass", int root = 60, float amplitude = 0.5f)
    {
        auto sample = std::make_shared<SampleData>();
        sample->buffer = test::makeSine (noteHz (root), 48000.0, 48000, amplitude, 1);
        sample->sampleRate = 48000.0;
        sample->name = name;
        sample->rootNote = root;

        // The state lock is held while name, samples and state are set, so they change as one.
        // Loaded and playback sample share the same data, as for a sample without edits.
        const juce::ScopedLock lock (qv::test::internals (processor).stateLock);
        qv::test::internals (processor).sampleName = name;
        qv::test::internals (processor).loadedSample = sample;
        qv::test::internals (processor).playbackSample = sample;
        qv::test::internals (processor).sampleState = SampleState::loaded;
        // The root is kept in two places, the sample data and the engine, and the two have to
        // agree for the sine to play at its own pitch.
        qv::test::internals (processor).engine.rootNote.store (root);
    }

    // Members are built in order and destroyed in reverse: the vault folder is in place before the
    // processor exists and outlives it.
    ScopedVaultFolder vault;
    QuorvelProcessor processor;
};

TEST (PrintNames, baseNameTable)
{
    // Forbidden and control characters are dropped, not replaced, runs of spaces shrink to one,
    // and spaces and dots at the end go. A name with nothing left becomes TOKEN. The limit is 40
    // characters, and the end is trimmed again after the cut: in the last row 39 digits and a
    // space make 40, and the space then goes.
    const struct
    {
        const char* sampleName;
        const char* baseName;
    } rows[] = {
        { "Bass", "Bass" },
        { "my  loop.", "my loop" },
        { "a   b", "a b" },
        { "  padded  ", "padded" },
        { "ends . .", "ends" },
        { "kick...", "kick" },
        { "a:b*c?d\"e<f>g|h\\i/j", "abcdefghij" },
        { "\\/:*?\"<>|", "TOKEN" },
        { "", "TOKEN" },
        { " . ", "TOKEN" },
        { "tab\there\x7f", "tabhere" },
        { "0123456789012345678901234567890123456789ABCDEFGHIJKLMNOPQRST", "0123456789012345678901234567890123456789" },
        { "012345678901234567890123456789012345678 trailing", "012345678901234567890123456789012345678" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (cleanTokenBaseName (row.sampleName), row.baseName) << row.sampleName;

    PrintFixture f ("my  loop.");
    EXPECT_EQ (f.processor.makeTokenBaseName(), "my loop");
}

TEST (PrintNames, kitScales)
{
    EXPECT_EQ (kitScaleWord (0), "MINOR");
    EXPECT_EQ (kitScaleWord (1), "MAJOR");
    EXPECT_EQ (kitScaleWord (2), "CHROMATIC");
    // A scale index outside 0 to 2 falls back to minor, here for 7 and below for -1.
    EXPECT_EQ (kitScaleWord (7), "MINOR");
    // Semitones above the root for the eight pads. Minor and major reach the octave at 12, while
    // eight chromatic steps end at 7.
    EXPECT_EQ (kitScaleOffsets (0), (std::array<int, 8> { 0, 2, 3, 5, 7, 8, 10, 12 }));
    EXPECT_EQ (kitScaleOffsets (1), (std::array<int, 8> { 0, 2, 4, 5, 7, 9, 11, 12 }));
    EXPECT_EQ (kitScaleOffsets (2), (std::array<int, 8> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (kitScaleOffsets (-1), kitScaleOffsets (0));
}

TEST (PrintToken, writesTheRootNoteAndANumberedCopy)
{
    PrintFixture f;
    juce::String path;
    ASSERT_TRUE (f.processor.printToken (&path).wasOk());
    // Note 60 is written as C3, so the octave number is note / 12 - 2.
    const auto first = f.vault.vault().getChildFile ("Bass C3.wav");
    EXPECT_EQ (path, first.getFullPathName());

    const auto token = readWav (first);
    ASSERT_TRUE (token.valid);
    EXPECT_EQ (token.sampleRate, 48000.0);
    EXPECT_EQ (token.bits, 16);
    EXPECT_EQ (token.channels, 2);
    // The print runs longer than the 48000 frames of the sample.
    EXPECT_GT (token.frames(), 48000);
    // Measuring from frame 4800, a tenth of a second in, keeps the start of the note out of the
    // pitch reading.
    EXPECT_NEAR (test::dominantFrequency (token.audio.getReadPointer (0, 4800), 16384, 48000.0), noteHz (60), 1.0);

    ASSERT_TRUE (f.processor.printToken (&path).wasOk());
    // The number goes between the name and the extension, and the first print is left in place.
    EXPECT_EQ (juce::File (path).getFileName(), "Bass C3(2).wav");
    EXPECT_EQ (childNames (f.vault.vault()), juce::StringArray ({ "Bass C3(2).wav", "Bass C3.wav" }));
    EXPECT_EQ (f.processor.getTakes().size(), 2u);
}

TEST (PrintToken, followsTheVaultFormat)
{
    PrintFixture f;
    // These settings differ from the stereo, 16-bit result of the test above, so a print that
    // ignored them would fail both checks.
    qv::test::internals (f.processor).vaultSettings.stereo = false;
    qv::test::internals (f.processor).vaultSettings.bits = 24;
    juce::String path;
    ASSERT_TRUE (f.processor.printToken (&path).wasOk());
    const auto token = readWav (juce::File (path));
    EXPECT_EQ (token.channels, 1);
    EXPECT_EQ (token.bits, 24);
}

TEST (PrintKit, padsFollowTheScaleFromTheRoot)
{
    PrintFixture f;
    juce::String path;
    ASSERT_TRUE (f.processor.printKit (&path).wasOk());
    const auto kit = f.vault.vault().getChildFile ("Bass KIT MINOR C3");
    EXPECT_EQ (path, kit.getFullPathName());
    EXPECT_EQ (childNames (kit),
               juce::StringArray ({ "01 Bass C3.wav", "02 Bass D3.wav", "03 Bass D#3.wav", "04 Bass F3.wav",
                                    "05 Bass G3.wav", "06 Bass G#3.wav", "07 Bass A#3.wav", "08 Bass C4.wav" }));

    const auto& offsets = kitScaleOffsets (0);
    const auto names = childNames (kit);
    for (int pad = 0; pad < 8; ++pad)
    {
        // The two-digit pad number at the front of each name keeps the list in pad order, so
        // names[pad] belongs to offsets[pad].
        const auto audio = readWav (kit.getChildFile (names[pad]));
        // Stops before the pitch window could read past the end: it covers frames 2400 to 10592,
        // and more than 12992 are required.
        ASSERT_GT (audio.frames(), 4800 + 8192) << names[pad];
        const double measured = test::dominantFrequency (audio.audio.getReadPointer (0, 2400), 8192, 48000.0);
        // A semitone is 100 cents, so the tolerance of 5 is the same musical distance for every
        // pad, unlike a fixed number of hertz.
        const double cents = 1200.0 * std::log2 (measured / noteHz (60 + offsets[(size_t) pad]));
        EXPECT_NEAR (cents, 0.0, 5.0) << names[pad] << " measured " << measured << " Hz";
    }

    // The kit enters the take list as one folder, not as eight files.
    ASSERT_EQ (f.processor.getTakes().size(), 1u);
    EXPECT_TRUE (f.processor.getTakes()[0].isFolder);

    ASSERT_TRUE (f.processor.printKit (&path).wasOk());
    EXPECT_EQ (juce::File (path).getFileName(), "Bass KIT MINOR C3(2)");
}

TEST (PrintKit, namesAtTheTopOfTheRangeRepeatTheHighestNote)
{
    // From root 125 the major offsets 0, 2, 4 ask for 125, 127 and 129. Note 127, G8, is the
    // highest, so pads two to eight are all named after it and only the pad number keeps the files
    // apart.
    PrintFixture f ("Hi", 125);
    qv::test::internals (f.processor).vaultSettings.kitScale = 1;
    juce::String path;
    ASSERT_TRUE (f.processor.printKit (&path).wasOk());
    const auto kit = f.vault.vault().getChildFile ("Hi KIT MAJOR F8");
    EXPECT_EQ (childNames (kit), juce::StringArray ({ "01 Hi F8.wav", "02 Hi G8.wav", "03 Hi G8.wav", "04 Hi G8.wav",
                                                      "05 Hi G8.wav", "06 Hi G8.wav", "07 Hi G8.wav", "08 Hi G8.wav" }));
}

TEST (PrintErrors, silentSampleLeavesNoKitFolder)
{
    PrintFixture f ("Quiet", 60, 0.0f);
    // A failed print must not write to the caller's path, which this text would reveal.
    juce::String path = "untouched";
    const auto token = f.processor.printToken (&path);
    EXPECT_EQ (token.getErrorMessage(), "The token rendered silent - nothing printed.");
    const auto kit = f.processor.printKit (&path);
    EXPECT_EQ (kit.getErrorMessage(), "The token rendered silent - nothing printed.");
    EXPECT_EQ (path, "untouched");
    EXPECT_TRUE (childNames (f.vault.vault()).isEmpty());
}

TEST (PrintErrors, noSampleLoaded)
{
    const ScopedVaultFolder vault;
    QuorvelProcessor processor;
    // The path argument is optional, so null is a valid way to ask for no path.
    EXPECT_EQ (processor.printToken (nullptr).getErrorMessage(), "No sample loaded.");
    EXPECT_EQ (processor.printKit (nullptr).getErrorMessage(), "No sample loaded.");
    EXPECT_TRUE (childNames (vault.vault()).isEmpty());
}

TEST (PrintErrors, vaultFolderCannotBeCreated)
{
    PrintFixture f;
    // A plain file cannot have children, so creating a folder below it fails whatever the user's
    // permissions are.
    const auto blocker = f.vault.scratch().file ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // Declared after the fixture, so it takes the place of the fixture's vault variable and is
    // undone first.
    const ScopedEnvironment blocked ("QUORVEL_VAULT_DIR", blocker.getChildFile ("Vault").getFullPathName());
    const auto expected = "Could not create " + blocker.getChildFile ("Vault").getFullPathName();
    EXPECT_EQ (f.processor.printToken (nullptr).getErrorMessage(), expected);
    EXPECT_EQ (f.processor.printKit (nullptr).getErrorMessage(), expected);
}
} // namespace
} // namespace qv
