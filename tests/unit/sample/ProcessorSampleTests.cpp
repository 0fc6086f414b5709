/*
 * Drives a QuorvelProcessor through loads, edits, root-note changes and construction, and reads
 * the outcome from takeSnapshot, the decoded and playback samples and, for the active loop, the
 * internals opened to tests. Trim and loop points are given in frames of the decoded sample, while
 * the active loop counts frames of the playback sample, which is trimmed and possibly reversed;
 * many expected numbers come from converting between the two. Edits publish a new playback sample
 * and leave the earlier ones as they were. For failing loads, a ProcessorSnapshot is taken
 * beforehand and compared after each attempt.
 */
#include "HostileFiles.h"
#include "SampleTestSupport.h"
#include "ScopedEnvironment.h"
#include "ProcessorInternals.h"

#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace qv
{
namespace
{
/** Everything a failed load must leave as it was. */
struct ProcessorSnapshot
{
    // Each member reads the processor anew, so nothing may change it while this runs. Take the
    // snapshot once the sample is loaded and all edits are made, as later edits would count as
    // differences.
    explicit ProcessorSnapshot (QuorvelProcessor& p)
        : sampleState (p.takeSnapshot().sampleState),
          rootInfo (p.takeSnapshot().rootInfo),
          samplePath (p.takeSnapshot().samplePath),
          sampleName (p.takeSnapshot().sampleName),
          currentPresetName (p.takeSnapshot().presetName),
          loadedSample (p.getSampleData()),
          playbackSample (p.getPlaybackSample()),
          trimStart (p.takeSnapshot().edits.trimStart),
          trimEnd (p.takeSnapshot().edits.trimEnd),
          fadeInMs (p.takeSnapshot().edits.fadeInMs),
          fadeOutMs (p.takeSnapshot().edits.fadeOutMs),
          fadeInCurve (p.takeSnapshot().edits.fadeInCurve),
          fadeOutCurve (p.takeSnapshot().edits.fadeOutCurve),
          loopOn (p.takeSnapshot().edits.loopOn),
          activeLoopStart (qv::test::internals (p).activeLoopStart),
          activeLoopEnd (qv::test::internals (p).activeLoopEnd),
          manualLoopStart (p.takeSnapshot().edits.manualLoopStart),
          manualLoopEnd (p.takeSnapshot().edits.manualLoopEnd),
          manualLoopValid (p.takeSnapshot().edits.manualLoopValid),
          engineRoot (p.takeSnapshot().rootNote),
          playedAudio (p.getPlaybackSample() != nullptr ? p.getPlaybackSample()->buffer : juce::AudioBuffer<float>())
    {}

    // Needs a processor that still has a playback sample, because the last line dereferences it.
    // The fields are checked with EXPECT, so one run lists all that differ.
    void expectUnchanged (QuorvelProcessor& p) const
    {
        EXPECT_EQ (p.takeSnapshot().sampleState, sampleState);
        EXPECT_EQ (p.takeSnapshot().rootInfo.note, rootInfo.note);
        EXPECT_EQ (p.takeSnapshot().rootInfo.source, rootInfo.source);
        EXPECT_EQ (p.takeSnapshot().rootInfo.description, rootInfo.description);
        EXPECT_EQ (p.takeSnapshot().samplePath, samplePath);
        EXPECT_EQ (p.takeSnapshot().sampleName, sampleName);
        EXPECT_EQ (p.takeSnapshot().presetName, currentPresetName);
        // Compares pointers: a failed load must keep the very same objects, not replace them with
        // equal ones.
        EXPECT_EQ (p.getSampleData(), loadedSample);
        EXPECT_EQ (p.getPlaybackSample(), playbackSample);
        EXPECT_EQ (p.takeSnapshot().edits.trimStart, trimStart);
        EXPECT_EQ (p.takeSnapshot().edits.trimEnd, trimEnd);
        EXPECT_EQ (p.takeSnapshot().edits.fadeInMs, fadeInMs);
        EXPECT_EQ (p.takeSnapshot().edits.fadeOutMs, fadeOutMs);
        EXPECT_EQ (p.takeSnapshot().edits.fadeInCurve, fadeInCurve);
        EXPECT_EQ (p.takeSnapshot().edits.fadeOutCurve, fadeOutCurve);
        EXPECT_EQ (p.takeSnapshot().edits.loopOn, loopOn);
        EXPECT_EQ (qv::test::internals (p).activeLoopStart, activeLoopStart);
        EXPECT_EQ (qv::test::internals (p).activeLoopEnd, activeLoopEnd);
        EXPECT_EQ (p.takeSnapshot().edits.manualLoopStart, manualLoopStart);
        EXPECT_EQ (p.takeSnapshot().edits.manualLoopEnd, manualLoopEnd);
        EXPECT_EQ (p.takeSnapshot().edits.manualLoopValid, manualLoopValid);
        EXPECT_EQ (p.takeSnapshot().rootNote, engineRoot);
        expectSameAudio (p.getPlaybackSample()->buffer, playedAudio);
    }

    // Static, so that tests without a snapshot can use it as well. A failed ASSERT in here returns
    // from this function only; the caller goes on.
    static void expectSameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());

        // Compares bits and not float values. The sizes have been asserted above, so neither
        // buffer is read past its end.
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            ASSERT_EQ (
                std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()), 0);
    }

    SampleState sampleState;
    RootNoteInfo rootInfo;
    juce::String samplePath, sampleName, currentPresetName;
    // Holding these pointers keeps the old samples alive. Otherwise a new sample could be
    // allocated at the address of a freed one and pass for it.
    std::shared_ptr<SampleData> loadedSample, playbackSample;
    double trimStart, trimEnd;
    float fadeInMs, fadeOutMs;
    int fadeInCurve, fadeOutCurve;
    bool loopOn;
    // The active pair counts frames of the playback sample: with a trim start of 100, a loop set
    // at 2000 is active at 1900.
    int activeLoopStart, activeLoopEnd, manualLoopStart, manualLoopEnd;
    bool manualLoopValid;
    int engineRoot;
    // A copy of the audio itself. The pointer above would still compare equal if the buffer behind
    // it had been overwritten in place.
    juce::AudioBuffer<float> playedAudio;
};

/** A stereo 24-bit tone at 44.1 kHz lasting the given seconds. */
test::Tone stereoTone (double hz, double seconds)
{
    // The cast drops any fraction of a frame; 1.5 seconds give 66150 frames.
    return { hz, (int) (seconds * 44100.0), 44100.0, 2, 24 };
}

// Switches reverse through the parameter tree, the way a host would. The value is normalised, so 1
// is on and 0 is off.
void setReverse (QuorvelProcessor& processor, bool on)
{
    auto* parameter = processor.getParameterTree().getParameter ("reverseOn");
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

TEST (SampleLoading, loadDetectsTheRootAndHandsTheSampleToTheEngine)
{
    test::TempFolder folder;
    const auto file = test::writeTone (folder.file ("tone.wav"), stereoTone (440.0, 1.5));
    QuorvelProcessor processor;
    // Set by hand so that the load has something to clear; the empty name expected below would
    // otherwise prove nothing.
    qv::test::internals (processor).currentPresetName = "Factory Prize";

    ASSERT_TRUE (processor.loadSampleFile (file).wasOk());
    EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::loaded);
    EXPECT_EQ (processor.takeSnapshot().samplePath, file.getFullPathName());
    EXPECT_EQ (processor.takeSnapshot().sampleName, "tone");
    EXPECT_TRUE (processor.takeSnapshot().presetName.isEmpty());
    // 440 Hz is note 69. Note 60 is called C3 here, which makes 69 A3 and not A4.
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 69);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::detected);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.description, "detected: A3");
    EXPECT_EQ (processor.takeSnapshot().rootNote, 69);
    ASSERT_NE (processor.getPlaybackSample(), nullptr);
    // Without edits the decoded record itself plays; both are immutable.
    EXPECT_EQ (processor.getPlaybackSample(), processor.getSampleData());
    EXPECT_EQ (processor.getPlaybackSample()->buffer.getNumSamples(), 66150);
    EXPECT_EQ (processor.getSampleData(), processor.getSampleData());
    EXPECT_EQ (QuorvelProcessor::getNoteName (60), "C3");
}

TEST (SampleLoading, rootNoteComesFromTheFileNameThenTheDefault)
{
    test::TempFolder folder;
    QuorvelProcessor processor;

    // The tone sounds as A3, note 69, but the file name says C3: a note in the name wins over
    // detection.
    ASSERT_TRUE (processor.loadSampleFile (test::writeTone (folder.file ("Vox C3.wav"), stereoTone (440.0, 1.0))).wasOk());
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 60);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::fileName);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.description, "from filename: C3");

    const auto quiet = folder.file ("quiet.wav");
    // Silence under a name without a note leaves neither source to go by, so the default applies.
    juce::AudioBuffer<float> silence (1, 44100);
    silence.clear();
    ASSERT_TRUE (test::writeWav (quiet, silence, 44100.0, 16));
    ASSERT_TRUE (processor.loadSampleFile (quiet).wasOk());
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 60);
    // The previous load also ended on note 60, so it is the source, not the note, that shows the
    // root was worked out again.
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::defaultNote);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.description, "no stable pitch info - default C3");
}

TEST (SampleLoading, savedMetadataGivesTheRootAndTheEdits)
{
    test::TempFolder folder;
    const auto file = test::writeTone (folder.file ("Vox C3.wav"), stereoTone (440.0, 2.0));
    QuorvelProcessor processor;

    SampleMetadata saved;
    // The three possible roots all differ: 50 in the record, 60 in the file name, 69 in the audio.
    // Whichever wins can be told from the number.
    saved.rootNote = 50;
    saved.trimStart = 100.0;
    saved.trimEnd = 80000.0;
    saved.fadeInMs = 5.0f;
    saved.fadeOutMs = 10.0f;
    saved.fadeInCurve = 1;
    saved.fadeOutCurve = 2;
    saved.sustainLoop = true;
    saved.loopStart = 2000.0;
    saved.loopEnd = 20000.0;
    // Records are kept by full path, and this one has to be stored before the load that looks it
    // up.
    processor.getLibraryStore().save (file.getFullPathName(), saved);

    ASSERT_TRUE (processor.loadSampleFile (file).wasOk());
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 50);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::savedMetadata);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.description, "saved metadata: D2");
    EXPECT_EQ (processor.takeSnapshot().rootNote, 50);
    EXPECT_EQ (processor.takeSnapshot().edits.trimStart, 100.0);
    EXPECT_EQ (processor.takeSnapshot().edits.trimEnd, 80000.0);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInMs, 5.0f);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeOutMs, 10.0f);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInCurve, 1);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeOutCurve, 2);
    EXPECT_TRUE (processor.takeSnapshot().edits.loopOn);
    EXPECT_TRUE (processor.takeSnapshot().edits.manualLoopValid);
    // The active loop counts from the trim start: 2000 - 100 = 1900 and 20000 - 100 = 19900.
    EXPECT_EQ (qv::test::internals (processor).activeLoopStart, 1900);
    EXPECT_EQ (qv::test::internals (processor).activeLoopEnd, 19900);
    // The playback sample holds the trimmed part only: 80000 - 100 frames.
    EXPECT_EQ (processor.getPlaybackSample()->buffer.getNumSamples(), 79900);
    // The region is converted back to frames of the decoded sample, so the trim start is added
    // again and the saved points return.
    const auto region = processor.getLoopRegion();
    EXPECT_TRUE (region.valid);
    EXPECT_EQ (region.start, 2000.0);
    EXPECT_EQ (region.end, 20000.0);

    // A second load of a file without a record starts from the defaults again.
    const auto other = test::writeTone (folder.file ("other A3.wav"), stereoTone (440.0, 1.0));
    ASSERT_TRUE (processor.loadSampleFile (other).wasOk());
    // -1 stands for a trim point that is not set. The edits of the previous sample must not leak
    // into this one.
    EXPECT_EQ (processor.takeSnapshot().edits.trimStart, -1.0);
    EXPECT_EQ (processor.takeSnapshot().edits.trimEnd, -1.0);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInMs, 0.0f);
    EXPECT_FALSE (processor.takeSnapshot().edits.loopOn);
    EXPECT_FALSE (processor.takeSnapshot().edits.manualLoopValid);
    EXPECT_FALSE (processor.getLoopRegion().valid);
}

// Values that are not finite count as unset, while finite ones that are far too large are kept or
// clamped. The first half feeds them in through a saved record, the second through the setters.
TEST (SampleLoading, nonFiniteAndHugeSavedValuesAreUnsetOrClamped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    test::TempFolder folder;
    const auto file = test::writeTone (folder.file ("pad.wav"), stereoTone (220.0, 1.0));
    QuorvelProcessor processor;

    SampleMetadata saved;
    saved.trimStart = nan;
    saved.trimEnd = inf;
    saved.fadeInMs = std::numeric_limits<float>::infinity();
    saved.fadeOutMs = std::numeric_limits<float>::quiet_NaN();
    saved.sustainLoop = true;
    saved.loopStart = 1000.0;
    // Finite, so the loop counts as valid despite its size; only its end has to be brought into
    // range.
    saved.loopEnd = 1.0e12;
    processor.getLibraryStore().save (file.getFullPathName(), saved);

    ASSERT_TRUE (processor.loadSampleFile (file).wasOk());
    EXPECT_EQ (processor.takeSnapshot().edits.trimStart, -1.0);
    EXPECT_EQ (processor.takeSnapshot().edits.trimEnd, -1.0);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInMs, 0.0f);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeOutMs, 0.0f);
    // With both trim points unset the whole second plays.
    EXPECT_EQ (processor.getPlaybackSample()->buffer.getNumSamples(), 44100);
    ASSERT_TRUE (processor.takeSnapshot().edits.manualLoopValid);
    EXPECT_EQ (processor.takeSnapshot().edits.manualLoopStart, 1000);
    // Loop points from a record are stored as int, so 1e12 is held at the largest int instead of
    // overflowing in the conversion.
    EXPECT_EQ (processor.takeSnapshot().edits.manualLoopEnd, std::numeric_limits<int>::max());
    EXPECT_EQ (qv::test::internals (processor).activeLoopStart, 1000);
    // The loop that really plays is limited by the audio and ends two frames short of its 44100.
    EXPECT_EQ (qv::test::internals (processor).activeLoopEnd, 44098);

    // The start is kept as given although it lies far past the end. Playback still gets one frame,
    // never an empty buffer; the NaN end becomes unset.
    processor.setTrimRange (1.0e12, nan);
    EXPECT_EQ (processor.takeSnapshot().edits.trimStart, 1.0e12);
    EXPECT_EQ (processor.takeSnapshot().edits.trimEnd, -1.0);
    EXPECT_EQ (processor.getPlaybackSample()->buffer.getNumSamples(), 1);

    // An infinite start is unset, and an end beyond the sample means its last frame, so all 44100
    // frames play again.
    processor.setTrimRange (-inf, 1.0e300);
    EXPECT_EQ (processor.takeSnapshot().edits.trimStart, -1.0);
    EXPECT_EQ (processor.getPlaybackSample()->buffer.getNumSamples(), 44100);

    // A NaN in either point makes the call do nothing here: the start is still the 1000 that came
    // from the record.
    processor.setLoopPoints (nan, 5000.0);
    EXPECT_EQ (processor.takeSnapshot().edits.manualLoopStart, 1000);
    // Finite points given to the setter are clamped to the sample, 0 to 44100, unlike the record's
    // end above, which was stored as the largest int.
    processor.setLoopPoints (-1.0e12, 1.0e12);
    EXPECT_EQ (processor.takeSnapshot().edits.manualLoopStart, 0);
    EXPECT_EQ (processor.takeSnapshot().edits.manualLoopEnd, 44100);

    // An infinite fade becomes no fade, and a curve above the range becomes 4, the highest.
    processor.setFadeIn (std::numeric_limits<float>::infinity(), 9);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInMs, 0.0f);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInCurve, 4);
}

// One processor with a fully edited sample goes through each way a load can fail. After every
// attempt the message must match, and sample, edits, root, preset name and audio must be what they
// were.
TEST (SampleLoading, everyLoadErrorLeavesTheSampleItsEditsAndWhatPlays)
{
    test::TempFolder folder;
    QuorvelProcessor processor;
    // Two extra formats in the processor's own manager, which takes ownership of them. Their
    // extensions route the files to a reader that fails on reading or runs out of memory.
    qv::test::internals (processor).formatManager.registerFormat (
        new test::SyntheticFormat ({ 1, 1000, 44100.0, 32, test::SyntheticSignal::Failure::readReportsFailure, {}, {} },
                                   ".qvbroken"),
        false);
    qv::test::internals (processor).formatManager.registerFormat (
        new test::SyntheticFormat ({ 1, 1000, 44100.0, 32, test::SyntheticSignal::Failure::outOfMemory, {}, {} }, ".qvhuge"),
        false);

    ASSERT_TRUE (processor.loadSampleFile (test::writeTone (folder.file ("keep.wav"), stereoTone (330.0, 2.0))).wasOk());
    // The edits move away from their defaults, so a load that reset them before failing would be
    // noticed.
    processor.setTrimRange (1000.0, 80000.0);
    processor.setFadeIn (10.0f, 2);
    processor.setFadeOut (20.0f, 3);
    processor.setLoopPoints (5000.0, 40000.0);
    processor.setRootNoteOverride (62);
    qv::test::internals (processor).currentPresetName = "Prize";
    // Setting loop points has switched the loop on. Asserted, because the comparison would say
    // less about a loop that was off.
    ASSERT_TRUE (processor.takeSnapshot().edits.loopOn);
    const ProcessorSnapshot before (processor);

    // Damaged copies of valid files, built here.
    const auto tone = test::makeSine (440.0, 44100.0, 22050, 0.5f, 2);
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto goodWav = folder.file ("good.wav"), goodFlac = folder.file ("good.flac"),
               goodOgg = folder.file ("good.ogg");
    ASSERT_TRUE (test::writeAudioFile (wav, goodWav, tone, 44100.0, 16));
    ASSERT_TRUE (test::writeAudioFile (flac, goodFlac, tone, 44100.0, 16));
    ASSERT_TRUE (test::writeAudioFile (ogg, goodOgg, tone, 44100.0, 16, 4));

    // Writes the first keepBytes bytes of a valid file under a new name. It uses EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    const auto damaged = [&folder] (const juce::File& source, const juce::String& name, size_t keepBytes) {
        auto bytes = test::readBytes (source);
        bytes.setSize (keepBytes);
        const auto file = folder.file (name);
        EXPECT_TRUE (test::writeBytes (file, bytes.getData(), bytes.getSize()));
        return file;
    };

    const auto notes = folder.file ("notes.txt");
    notes.replaceWithText ("hello");
    const auto fakeWav = folder.file ("fake.wav");
    // Begins with the letters of a WAV header but has nothing valid after them.
    fakeWav.replaceWithText ("RIFF? no, just text");
    const auto zero = folder.file ("zero.wav");
    zero.create();
    const auto noFrames = folder.file ("no frames.wav");
    ASSERT_TRUE (test::writeWav (noFrames, juce::AudioBuffer<float> (2, 0), 44100.0, 16));
    const auto flacAsWav = folder.file ("flac renamed.wav");
    ASSERT_TRUE (goodFlac.copyFileTo (flacAsWav));
    const auto broken = folder.file ("broken.qvbroken");
    broken.replaceWithText ("x");
    const auto huge = folder.file ("huge.qvhuge");
    huge.replaceWithText ("x");

    struct Case
    {
        juce::File file;
        juce::String message;
    };

    // The calls to damaged create their files while this table is being filled, before the first
    // load. "missing.wav" is never created.
    const Case cases[] = {
        { folder.file ("missing.wav"), "File not found: " + folder.file ("missing.wav").getFullPathName() },
        { folder.get(), "File not found: " + folder.get().getFullPathName() },
        { juce::File(), "File not found: " },
        { notes, "Unsupported or unreadable audio file: notes.txt" },
        { fakeWav, "Unsupported or unreadable audio file: fake.wav" },
        { zero, "Unsupported or unreadable audio file: zero.wav" },
        { flacAsWav, "Unsupported or unreadable audio file: flac renamed.wav" },
        { damaged (goodWav, "cut.wav", 30), "Unsupported or unreadable audio file: cut.wav" },
        { damaged (goodFlac, "cut.flac", 20), "Unsupported or unreadable audio file: cut.flac" },
        { damaged (goodOgg, "cut.ogg", 40), "Unsupported or unreadable audio file: cut.ogg" },
        { noFrames, "Empty audio file: no frames.wav" },
        { broken, "Failed reading audio data from: broken.qvbroken" },
        { huge, "Not enough memory to load: huge.qvhuge" },
    };

    // The sample is not reloaded between cases, so each attempt starts from what the previous
    // failure left, and one snapshot serves them all.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        const auto result = processor.loadSampleFile (c.file);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.message);
        before.expectUnchanged (processor);
    }
}

/** Files a sample folder should not hold: none is opened in a way that could block, none is read
    without end, and a header's promise is not loaded as silence. */
TEST (SampleLoading, hostileFilesAreRefusedAndTheSamplePlaysOn)
{
    test::TempFolder folder;
    QuorvelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (test::writeTone (folder.file ("keep.wav"), stereoTone (330.0, 2.0))).wasOk());
    processor.setTrimRange (1000.0, 80000.0);
    processor.setFadeIn (10.0f, 2);
    processor.setLoopPoints (5000.0, 40000.0);
    qv::test::internals (processor).currentPresetName = "Prize";
    const ProcessorSnapshot before (processor);

    // Opening a FIFO for reading normally blocks until someone opens it for writing, which never
    // happens here.
    const auto fifo = folder.file ("x.wav");
    ASSERT_TRUE (test::makeFifo (fifo));
    const auto zero = folder.file ("zero.wav");
    // Reading /dev/zero never reaches an end, so a reader that waited for one would not return.
    ASSERT_TRUE (test::makeLink (zero, "/dev/zero"));
    // The link has to be judged by what it points to; looking at the link alone would miss the
    // FIFO behind it.
    const auto linkToFifo = folder.file ("to x.wav");
    ASSERT_TRUE (test::makeLink (linkToFifo, fifo.getFullPathName()));
    const auto promisesASecond = folder.file ("promises a second.wav");
    // A header promising 192000 bytes, one second of 16-bit stereo, with no audio behind it.
    const auto header = test::wavFile (2, 48000, 16, false, 192000);
    ASSERT_TRUE (test::writeBytes (promisesASecond, header.getData(), header.getSize()));

    const struct
    {
        juce::File file;
        juce::String message;
    } cases[] = {
        { fifo, "Not a regular file: " + fifo.getFullPathName() },
        { zero, "Not a regular file: " + zero.getFullPathName() },
        { linkToFifo, "Not a regular file: " + linkToFifo.getFullPathName() },
        { juce::File ("/dev/null"), "Not a regular file: /dev/null" },
        { promisesASecond, "Empty audio file: promises a second.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        juce::Result result = juce::Result::ok();
        // The load runs through returnsInTime, as a blocked open or an endless read would
        // otherwise hang the whole run. If it does not return, ASSERT leaves before result is
        // looked at.
        ASSERT_TRUE (test::returnsInTime ([&] { result = processor.loadSampleFile (c.file); }, { fifo }));
        EXPECT_EQ (result.getErrorMessage(), c.message);
        before.expectUnchanged (processor);
    }
}

// Others may still be playing a sample after an edit has replaced it, so an edit must build a new
// one. The test keeps each published sample with a copy of its audio and compares them at the end.
TEST (PlaybackEdits, publishedSamplesAreNeverWrittenAgain)
{
    test::TempFolder folder;
    QuorvelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (test::writeTone (folder.file ("tone.wav"), stereoTone (220.0, 2.0))).wasOk());

    // The shared pointer keeps the sample alive, so a later one cannot reuse its address and look
    // the same. The buffer beside it is a copy taken at the moment of publication.
    std::vector<std::pair<std::shared_ptr<SampleData>, juce::AudioBuffer<float>>> handedOver;
    const auto remember = [&] {
        handedOver.emplace_back (processor.getPlaybackSample(), processor.getPlaybackSample()->buffer);
    };
    remember();

    // The order matters for the last two entries: setLoopPoints has switched the loop on, so
    // switching it off and then on again changes the playback sample each time.
    const std::function<void()> edits[] = {
        [&] { processor.setFadeIn (50.0f, 3); },
        [&] { processor.setFadeOut (100.0f, 4); },
        [&] { processor.setTrimRange (500.0, 70000.0); },
        [&] { processor.setLoopPoints (2000.0, 30000.0); },
        [&] {
            // The rebuild is called directly, so the new sample is there by the time the loop
            // checks for it.
            setReverse (processor, true);
            processor.rebuildPlaybackSample();
        },
        [&] { processor.setSustainLoop (false); },
        [&] { processor.setSustainLoop (true); },
    };

    for (const auto& edit : edits)
    {
        edit();
        EXPECT_NE (processor.getPlaybackSample(), handedOver.back().first);
        remember();
    }

    // Runs after the last edit, so a write to any earlier sample, however late it came, is caught.
    for (const auto& [sample, audio] : handedOver)
        ProcessorSnapshot::expectSameAudio (sample->buffer, audio);

    const auto decoded = processor.getSampleData();
    // The decoded sample keeps its full 2 * 44100 frames and has no loop: trims, fades and loops
    // go into the playback sample only.
    EXPECT_EQ (decoded->buffer.getNumSamples(), 88200);
    EXPECT_FALSE (decoded->hasLoop);
}

TEST (PlaybackEdits, sustainLoopSwitch)
{
    test::TempFolder folder;
    QuorvelProcessor processor;
    // Without a sample the call reports an error and changes nothing else that could be looped.
    EXPECT_EQ (processor.setSustainLoop (true).getErrorMessage(), "No sample loaded.");

    // 0.2 seconds are 8820 frames, too few for a loop to be found. The refusal must leave the
    // switch off and not half set.
    ASSERT_TRUE (processor.loadSampleFile (test::writeTone (folder.file ("blip.wav"), stereoTone (440.0, 0.2))).wasOk());
    const auto result = processor.setSustainLoop (true);
    EXPECT_EQ (result.getErrorMessage(), "Sample too short or quiet to sustain-loop.");
    EXPECT_FALSE (processor.takeSnapshot().edits.loopOn);
    EXPECT_FALSE (processor.getPlaybackSample()->hasLoop);
    EXPECT_FALSE (processor.getLoopRegion().valid);

    ASSERT_TRUE (processor.loadSampleFile (test::writeTone (folder.file ("long.wav"), stereoTone (440.0, 2.0))).wasOk());
    EXPECT_TRUE (processor.setSustainLoop (true).wasOk());
    EXPECT_TRUE (processor.takeSnapshot().edits.loopOn);
    EXPECT_TRUE (processor.getPlaybackSample()->hasLoop);
    // The loop the playback sample carries and the one the processor keeps must be the same pair.
    EXPECT_EQ (processor.getPlaybackSample()->loopStart, qv::test::internals (processor).activeLoopStart);
    EXPECT_EQ (processor.getPlaybackSample()->loopEnd, qv::test::internals (processor).activeLoopEnd);
    EXPECT_TRUE (processor.setSustainLoop (false).wasOk());
    EXPECT_FALSE (processor.getPlaybackSample()->hasLoop);
    // Switching the loop off also resets the active points, so no old end is left behind.
    EXPECT_EQ (qv::test::internals (processor).activeLoopEnd, 0);
}

// Loop points are set in frames of the unreversed, untrimmed sample, and getLoopRegion must return
// them in the same terms, whatever was done to the playback sample.
TEST (PlaybackEdits, reversedOvertrimmedLoopComesBackWhereItWasSet)
{
    test::TempFolder folder;
    QuorvelProcessor processor;
    const auto file = folder.file ("tone.wav");
    ASSERT_TRUE (test::writeWav (file, test::makeSine (220.0, 44100.0, 10000), 44100.0, 24));
    ASSERT_TRUE (processor.loadSampleFile (file).wasOk());
    ASSERT_EQ (processor.getSampleData()->buffer.getNumSamples(), 10000);

    setReverse (processor, true);
    processor.setTrimRange (-1.0, 20000.0); // beyond the end: the whole sample
    processor.setLoopPoints (1000.0, 5000.0);
    // Reversing swaps and mirrors the points: 10000 - 5000 = 5000 and 10000 - 1000 = 9000. The
    // mirror is the real length; using the trim end of 20000 would give 15000 and 19000.
    EXPECT_EQ (qv::test::internals (processor).activeLoopStart, 5000);
    EXPECT_EQ (qv::test::internals (processor).activeLoopEnd, 9000);

    // Feeding the region back in several times shows that the conversion does not drift: an error
    // of one frame per pass would appear in the first or second round.
    for (int round = 0; round < 3; ++round)
    {
        const auto region = processor.getLoopRegion();
        ASSERT_TRUE (region.valid);
        EXPECT_EQ (region.start, 1000.0) << round;
        EXPECT_EQ (region.end, 5000.0) << round;
        processor.setLoopPoints (region.start, region.end); // what a save and a load do
    }

    // With a trim at both ends the mirror is the trim end: 9000 - 6000 = 3000 and 9000 - 3000 =
    // 6000.
    processor.setTrimRange (2000.0, 9000.0);
    processor.setLoopPoints (3000.0, 6000.0);
    EXPECT_EQ (processor.getLoopRegion().start, 3000.0);
    EXPECT_EQ (processor.getLoopRegion().end, 6000.0);
    setReverse (processor, false);
}

// Fades are remembered and clamped before there is a sample: curve 7 becomes 4, curve -2 becomes 0
// and a negative length becomes 0 ms. Loop points need a sample to refer to and are dropped.
TEST (PlaybackEdits, fadesAreKeptWithoutASample)
{
    QuorvelProcessor processor;
    processor.setFadeIn (12.5f, 7);
    processor.setFadeOut (-3.0f, -2);
    processor.setLoopPoints (10.0, 5000.0);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInMs, 12.5f);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeInCurve, 4);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeOutMs, 0.0f);
    EXPECT_EQ (processor.takeSnapshot().edits.fadeOutCurve, 0);
    EXPECT_FALSE (processor.takeSnapshot().edits.manualLoopValid);
    EXPECT_EQ (processor.getPlaybackSample(), nullptr);
}

TEST (RootNoteEdits, overrideAndRegionDetection)
{
    test::TempFolder folder;
    QuorvelProcessor processor;

    const auto file = folder.file ("two.wav");
    // Two seconds in one file, 220 Hz and then 660 Hz, so the trimmed region decides which pitch
    // is found.
    juce::AudioBuffer<float> two (1, 88200);
    const auto low = test::makeSine (220.0, 44100.0, 44100);
    const auto high = test::makeSine (660.0, 44100.0, 44100);
    two.copyFrom (0, 0, low, 0, 0, 44100);
    two.copyFrom (0, 44100, high, 0, 0, 44100);
    ASSERT_TRUE (test::writeWav (file, two, 44100.0, 24));
    ASSERT_TRUE (processor.loadSampleFile (file).wasOk());

    // An end of -1 means the end of the sample, which leaves the 660 Hz half. 69 + 12 * log2 (660
    // / 440) is about 76, shown as E4.
    processor.setTrimRange (44100.0, -1.0);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 76);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::detected);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.description, "detected in region: E4");
    EXPECT_EQ (processor.takeSnapshot().rootNote, 76);

    // Only the 220 Hz half remains, an octave below 440 Hz: 69 - 12 = 57.
    processor.setTrimRange (0.0, 44100.0);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 57);

    processor.setTrimRange (0.0, 3000.0); // too short to detect: the note stays
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 57);

    // Clamped to the highest MIDI note, 127. Both the root shown and the one used for playing take
    // the clamped value.
    processor.setRootNoteOverride (200);
    EXPECT_EQ (processor.takeSnapshot().rootNote, 127);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 127);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::manualOverride);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.description, "manual override (SAVE META to keep)");

    processor.setTrimRange (44100.0, -1.0); // a manual root is never re-detected
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 127);

    // Loading another sample ends the manual override, and the root comes from the file name
    // again.
    ASSERT_TRUE (processor.loadSampleFile (test::writeTone (folder.file ("Lead A3.wav"), stereoTone (440.0, 1.0))).wasOk());
    processor.setRootNoteOverride (69); // the current note: the source stays
    EXPECT_EQ (processor.takeSnapshot().rootInfo.source, RootNoteSource::fileName);
    // Clamped at the lower end, to note 0.
    processor.setRootNoteOverride (-5);
    EXPECT_EQ (processor.takeSnapshot().rootInfo.note, 0);
    EXPECT_EQ (processor.takeSnapshot().rootNote, 0);
}

/** Sets the start-up variables for one construction and clears them afterwards. */
struct StartupEnvironment
{
    // A null autoloop becomes nullopt and not an empty string, which keeps a variable that is not
    // given apart from one set to "".
    StartupEnvironment (const juce::String& autoload, const char* autoloop)
        : autoloadVariable ("QUORVEL_AUTOLOAD", autoload),
          autoloopVariable ("QUORVEL_AUTOLOOP", autoloop != nullptr ? std::optional<juce::String> (autoloop) : std::nullopt)
    {}

    test::ScopedEnvironment autoloadVariable, autoloopVariable;
};

TEST (StartupHook, autoloadAndAutoloop)
{
    test::TempFolder folder;
    const auto longTone = test::writeTone (folder.file ("long.wav"), stereoTone (440.0, 1.0));
    const auto shortTone = test::writeTone (folder.file ("short.wav"), stereoTone (440.0, 0.2));

    {
        // Has to be declared before the processor, whose constructor does the loading; no load is
        // called for in this test.
        const StartupEnvironment environment (longTone.getFullPathName(), "1");
        QuorvelProcessor processor;
        EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::loaded);
        EXPECT_EQ (processor.takeSnapshot().sampleName, "long");
        EXPECT_TRUE (processor.takeSnapshot().edits.loopOn);
        EXPECT_TRUE (processor.getPlaybackSample()->hasLoop);
    }

    // Only the exact text "1" switches the loop on. The trailing blank in the second value shows
    // that the text is not trimmed first.
    for (const char* notOne : { "true", "1 ", "" })
    {
        const StartupEnvironment environment (longTone.getFullPathName(), notOne);
        QuorvelProcessor processor;
        EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::loaded);
        EXPECT_FALSE (processor.takeSnapshot().edits.loopOn) << notOne;
    }

    {
        // The sample is too short to loop. It still loads, and the failed loop request leaves the
        // switch off without undoing the load.
        const StartupEnvironment environment (shortTone.getFullPathName(), "1");
        QuorvelProcessor processor;
        EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::loaded);
        EXPECT_FALSE (processor.takeSnapshot().edits.loopOn);
    }

    // A folder, a missing file and an empty path each leave the new processor without a sample,
    // and the loop request that follows finds nothing to act on.
    for (const auto& path : { folder.get().getFullPathName(), folder.file ("gone.wav").getFullPathName(), juce::String() })
    {
        const StartupEnvironment environment (path, "1");
        QuorvelProcessor processor;
        EXPECT_EQ (processor.takeSnapshot().sampleState, SampleState::none) << path;
        EXPECT_EQ (processor.getSampleData(), nullptr);
        EXPECT_FALSE (processor.takeSnapshot().edits.loopOn);
    }
}

/** A host scanning plug-ins constructs them: an autoload path that names a FIFO, a device or an
    empty promise leaves the new processor without a sample, and the constructor returns. */
TEST (StartupHook, aFifoADeviceOrAnEmptyFileLoadsNothing)
{
    test::TempFolder folder;
    const auto fifo = folder.file ("x.wav");
    ASSERT_TRUE (test::makeFifo (fifo));
    const auto zero = folder.file ("zero.wav");
    ASSERT_TRUE (test::makeLink (zero, "/dev/zero"));
    const auto promisesASecond = folder.file ("promises a second.wav");
    const auto header = test::wavFile (2, 48000, 16, false, 192000);
    ASSERT_TRUE (test::writeBytes (promisesASecond, header.getData(), header.getSize()));

    for (const auto& file : { fifo, zero, promisesASecond })
    {
        SCOPED_TRACE (file.getFileName());
        // Lives for one pass of the loop, so each file is tried with its own variables.
        const StartupEnvironment environment (file.getFullPathName(), "1");
        // Held by pointer, so that construction itself can happen inside the timed call and the
        // processor is still there for the checks after it.
        std::unique_ptr<QuorvelProcessor> processor;
        ASSERT_TRUE (test::returnsInTime ([&] { processor = std::make_unique<QuorvelProcessor>(); }, { fifo }));
        EXPECT_EQ (processor->takeSnapshot().sampleState, SampleState::none);
        EXPECT_EQ (processor->getSampleData(), nullptr);
    }
}
} // namespace
} // namespace qv
