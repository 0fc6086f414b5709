// The texts over the top of the screen at the cabinet's design size: every status text the editor
// writes is drawn whole, clear of the screen's handles and reverse mark and of the information
// line, which gives way with an ellipsis.
#include "ScopedEnvironment.h"
#include "WaveformTestSupport.h"

#include "editor/EditRow.h"
#include "editor/PresetBar.h"
#include "editor/MissingSampleService.h"
#include "editor/SessionDragText.h"
#include "editor/StatusLines.h"
#include "editor/look/Fonts.h"
#include "editor/panels/LibraryTexts.h"
#include "editor/panels/VaultTexts.h"
#include "library/FileBackedLibraryStore.h"

#include <vector>

using namespace qv;
using namespace qv::test;

namespace
{
constexpr double rate = 48000.0;
const juce::String sampleName = "Kick 01 - Warm Tape Saturated";

/** Every text the editor can write on its status line, taken from where each is defined. Texts
    that name a file or folder name ones like a user's; the processor's error sentences come from
    calls that fail. */
std::vector<status::Line> everyStatusText (const TempFolder& folder)
{
    const auto takes = folder.file ("Vault");
    const auto named = [&] (const juce::String& file) { return takes.getChildFile (file).getFullPathName(); };

    std::vector<status::Line> texts {
        { status::insertSample, false },
        { status::readyPlayerOne, false },
        { status::missingSample, true },
        { status::clunk, false },
        { status::poweringOn, false },
        { status::tokenAccepted, false },
        { PresetBar::prizeAwarded, false },
        { PresetBar::tokenRestored, false },
        { PresetBar::prizeSaved + PresetBar::defaultPresetFile().getFileNameWithoutExtension(), false },
        { EditRow::metadataSaved, false },
        { EditRow::loopUpdated, false },
        { EditRow::forward, false },
        { EditRow::reversed, false },
        { missing::standby, false },
        { missing::recovered, false },
        { missing::noLibraryMatch, true },
        { session::noUsableData, true },
        { session::cannotResolve ("Some Long Session Event Name Of Forty Chars"), true },
        { library::imported, false },
        { library::rescanned, false },
        { library::removed, false },
        { library::cleared, false },
        { library::confirmClear, false },
        { library::confirmRemove (sampleName), false },
        { library::banked (folder.file ("Collected/" + sampleName + ".wav").getFullPathName()), false },
        { vault::takeStopped, false },
        { vault::rolling, false },
        { vault::vaulted (named (sampleName + " TAKE 001.wav")), false },
        { vault::printed (named (sampleName + " C3.wav")), false },
        { vault::kitPrinted (named (sampleName + " KIT CHROMATIC C3")), false },
        { vault::channelsSwitched (true), false },
        { vault::channelsSwitched (false), false },
        { vault::bitsSwitched (16), false },
        { vault::bitsSwitched (24), false },
        { vault::cutShort, true },
        { FileBackedLibraryStore::busyMessage(), false },
    };
    for (int scale = 0; scale < 3; ++scale)
        texts.push_back ({ vault::kitScaleSwitched (scale), false });

    // The processor's own errors, shown as they are (the library panel's in the normal colour).
    QuorvelProcessor processor;
    const auto notAudio = folder.file ("Drum Loop 120 BPM (Final Mix).txt");
    notAudio.replaceWithText ("not audio");
    for (const auto& file : { notAudio, folder.file ("Drums/" + sampleName + ".wav") })
        texts.push_back ({ status::loadFailed + processor.loadSampleFile (file).getErrorMessage(), true });
    texts.push_back ({ processor.collectSample (nullptr).getErrorMessage(), false });
    texts.push_back ({ processor.printToken (nullptr).getErrorMessage(), false });
    texts.push_back ({ processor.startVaultTake(), false });
    {
        const ScopedEnvironment empty ("QUORVEL_CONTENT_DIR", folder.file ("empty").getFullPathName());
        texts.push_back (PresetBar::stepPreset (processor, 1));
    }
    {
        const auto content = folder.file ("content");
        const ScopedEnvironment unwritable ("QUORVEL_CONTENT_DIR", content.getFullPathName());
        content.getChildFile ("User Presets").create();
        texts.push_back (*PresetBar::savePreset (processor, PresetBar::defaultPresetFile()));
    }
    processor.markSampleMissing (folder.file ("Gone/" + sampleName + ".wav").getFullPathName(), sampleName, 60);
    texts.push_back (*missing::recoverFromFolder (processor, folder.get()));

    const auto quiet = folder.file ("quiet.wav");
    writeWav (quiet, juce::AudioBuffer<float> (1, 64), rate);
    processor.loadSampleFile (quiet);
    texts.push_back (EditRow::toggleLoop (processor));
    return texts;
}

/** Which pixels of an area are set. */
struct Mask
{
    explicit Mask (juce::Rectangle<int> a) : area (a), set ((size_t) (a.getWidth() * a.getHeight()), false) {}

    bool at (int x, int y) const
    {
        return area.contains (x, y) && set[(size_t) ((y - area.getY()) * area.getWidth() + x - area.getX())];
    }
    void mark (int x, int y)
    {
        if (area.contains (x, y))
            set[(size_t) ((y - area.getY()) * area.getWidth() + x - area.getX())] = true;
    }
    void mark (juce::Rectangle<int> box)
    {
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                mark (x, y);
    }

    /** Whether a pixel of this mask lies next to or on one of the other's. */
    bool touches (const Mask& other) const
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (at (x, y))
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (other.at (x + dx, y + dy))
                                return true;
        return false;
    }

    /** Whether every pixel set lies inside the box. */
    bool isWithin (juce::Rectangle<int> box) const
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (at (x, y) && ! box.contains (x, y))
                    return false;
        return true;
    }

    juce::Rectangle<int> area;
    std::vector<bool> set;
};

/** The pixels where two pictures of an area differ. */
Mask differences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    Mask mask (area);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 8)
                mask.mark (area.getX() + x, area.getY() + y);
    return mask;
}

/** The editor at the cabinet's design size with a reversed sample of a long name: both fade
    handles, both trim marks and the reverse mark are on the screen. */
struct ScreenTexts : ::testing::Test
{
    ScreenTexts()
    {
        EXPECT_TRUE (loadAudio (processor, folder, sampleName + " From A Library Of Loops.wav",
                                makeSine (440.0, rate, (int) rate, 0.9f), rate));
        setPlainValue (processor, "reverseOn", 1.0f);
        editor = openEditor (processor);
        editor->tick();
    }

    StatusLines::StatusLabel& statusLine()
    {
        return dynamic_cast<StatusLines::StatusLabel&> (editor->getMirrorControls().status);
    }
    juce::Label& infoLine() { return editor->getMirrorControls().info; }

    /** The screen's top, where its marks and the two lines are, in the editor's coordinates. */
    juce::Rectangle<int> top() const { return { 449, 176, 710, 60 }; }

    juce::Image picture() { return editor->createComponentSnapshot (top(), true, 1.0f); }

    /** The handles of the screen in the editor's coordinates, a stroke's width around them, and the
        pixels of the reverse mark. */
    Mask marks()
    {
        auto& waveform = editor->getWaveform();
        const auto origin = waveform.getPosition().toFloat();
        const auto screen = waveform.getScreenArea() + origin;
        const auto at = waveform.getHandlePositions();
        Mask mask (top());
        for (const float x : { at.fadeIn, at.fadeOut })
            mask.mark (juce::Rectangle<float> (origin.x + x - 9.0f, screen.getY() + 3.0f, 18.0f, 18.0f)
                           .getSmallestIntegerContainer());
        for (const float x : { at.trimStart, at.trimEnd })
            mask.mark (juce::Rectangle<float> (origin.x + x - 7.0f, screen.getY() - 1.0f, 14.0f, 14.0f)
                           .getSmallestIntegerContainer());

        const auto image = picture();
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getRed() > 120 && c.getBlue() > 60 && c.getRed() > c.getGreen() + 60)
                    mask.mark (top().getX() + x, top().getY() + y);
            }
        return mask;
    }

    TempFolder folder;
    QuorvelProcessor processor;
    std::unique_ptr<QuorvelEditor> editor;
};
} // namespace

TEST_F (ScreenTexts, everyStatusTextIsDrawnWholeClearOfTheHandlesAndTheInformationLine)
{
    ASSERT_EQ (editor->getWidth(), 1421);
    ASSERT_TRUE (infoLine().getText().startsWith (sampleName));
    auto& status = statusLine();
    auto& info = infoLine();

    // The marks as they stand with neither line drawn.
    status.setVisible (false);
    info.setVisible (false);
    const auto screenMarks = marks();
    status.setVisible (true);
    info.setVisible (true);

    for (const auto& line : everyStatusText (folder))
    {
        SCOPED_TRACE (line.text.toStdString());
        ASSERT_TRUE (line.text.isNotEmpty());
        editor->setStatus (line.text, line.isError);

        // Whole: every line fits its box, and together they are the text.
        const auto lines = status.getLines();
        EXPECT_LE (lines.size(), 2);
        EXPECT_EQ (lines.joinIntoString ("").removeCharacters (" "), line.text.removeCharacters (" "));
        for (const auto& shown : lines)
            EXPECT_LE (status.getFont().getStringWidthFloat (shown), (float) status.getWidth()) << shown;

        // Where the status line's pixels are, and the information line's as it is laid out now.
        const auto both = picture();
        status.setVisible (false);
        const auto infoOnly = picture();
        info.setVisible (false);
        const auto neither = picture();
        status.setVisible (true);
        info.setVisible (true);
        const auto statusPixels = differences (both, infoOnly, top());
        const auto infoPixels = differences (infoOnly, neither, top());

        EXPECT_TRUE (statusPixels.isWithin (boundsOnCanvas (*editor, status)));
        EXPECT_FALSE (statusPixels.touches (screenMarks)) << "a handle or the reverse mark";
        EXPECT_FALSE (statusPixels.touches (infoPixels)) << "the information line";
        EXPECT_FALSE (infoPixels.touches (screenMarks)) << "the information line on a mark";
    }
}

TEST_F (ScreenTexts, theInformationLineGivesWayWithAnEllipsis)
{
    editor->setStatus ("TOKEN ACCEPTED / RELEASE TO LOAD", false);
    auto& info = infoLine();
    const auto full = info.getText();
    ASSERT_GT (info.getFont().getStringWidthFloat (full), (float) info.getWidth()) << "a line longer than its room";
    EXPECT_LT (info.getRight(), statusLine().getFirstLineLeft());

    // Cut, not squeezed: the line's start is drawn at its full width, the end gives way.
    const auto room = info.getBorderSize().subtractedFrom (info.getLocalBounds()).toFloat();
    juce::GlyphArrangement drawn;
    drawn.addFittedText (info.getFont(), full, room.getX(), room.getY(), room.getWidth(), room.getHeight(),
                         info.getJustificationType(), 1, info.getMinimumHorizontalScale());
    ASSERT_GT (drawn.getNumGlyphs(), 4);
    EXPECT_EQ (drawn.getGlyph (drawn.getNumGlyphs() - 1).getCharacter(), '.');
    EXPECT_FLOAT_EQ (drawn.getGlyph (1).getLeft() - drawn.getGlyph (0).getLeft(),
                     info.getFont().getStringWidthFloat (full.substring (0, 1)));
}

TEST (StatusLineBreaks, oneLineWhenItFitsElseAfterASlashElseBalanced)
{
    const auto font = makeFont (12.0f, true);
    const auto widthOf = [&] (const juce::String& text) { return font.getStringWidthFloat (text); };

    EXPECT_EQ (StatusLines::StatusLabel::breakIntoLines ("READY PLAYER ONE", font, 400.0f),
               juce::StringArray ("READY PLAYER ONE"));

    const juce::String slashed = "LOAD FAILED / Unsupported or unreadable audio file: notes.txt";
    EXPECT_EQ (StatusLines::StatusLabel::breakIntoLines (slashed, font, widthOf (slashed) - 1.0f),
               juce::StringArray ("LOAD FAILED /", "Unsupported or unreadable audio file: notes.txt"));

    // No slash break fits: the blank that balances the two lines.
    const juce::String plain = "Could not write /home/user/User Presets/Player Prize.quorvel";
    const auto lines = StatusLines::StatusLabel::breakIntoLines (plain, font, widthOf (plain) * 0.6f);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_LE (juce::jmax (widthOf (lines[0]), widthOf (lines[1])), widthOf (plain) * 0.6f);
    EXPECT_EQ (lines.joinIntoString (" "), plain);

    // A single word too long for any line stays one line (drawn cut at its end).
    EXPECT_EQ (StatusLines::StatusLabel::breakIntoLines ("ABCDEFGHIJKLMNOPQRSTUVWXYZ", font, 20.0f).size(), 1);
}
