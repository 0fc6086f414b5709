// Stores taking turns on one library file: each re-reads only what the other changed and writes
// only what it changed itself, so every file must still be exactly what JUCE's XmlElement writes
// for the whole library, and hold every record either store saved.
#include "LibraryTestHelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace qv::test
{
namespace
{
juce::String pathOfSample (int i)
{
    return "/q/Turns/Folder " + juce::String (i % 7) + "/s" + juce::String (i) + ".wav";
}

/** The bytes JUCE's own classes write for what JUCE's parser reads from the file. */
std::string asJuceWritesIt (const juce::File& file)
{
    const auto xml = juce::parseXML (file);
    if (xml == nullptr)
        return {};
    juce::MemoryOutputStream out;
    juce::ValueTree::fromXml (*xml).createXml()->writeTo (out);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

juce::ValueTree stateWithSamples (int from, int count, int rootNote)
{
    juce::ValueTree state (MetadataIds::sampleMetadataStore);
    for (int i = from; i < from + count; ++i)
    {
        juce::ValueTree child (MetadataIds::sample);
        child.setProperty (MetadataIds::path, pathOfSample (i), nullptr);
        child.setProperty (MetadataIds::rootNote, rootNote, nullptr);
        state.appendChild (child, nullptr);
    }
    return state;
}

/** What the records should say: path to root note. */
using Records = std::map<juce::String, int>;

void expectRecords (const juce::File& file, const Records& records, int step)
{
    FileBackedLibraryStore fresh (file);
    EXPECT_EQ (fresh.getNumSamples(), (int) records.size()) << "step " << step;
    for (const auto& [path, rootNote] : records)
    {
        const auto record = fresh.load (path);
        ASSERT_TRUE (record.has_value()) << path << " at step " << step;
        EXPECT_EQ (record->rootNote, rootNote) << path << " at step " << step;
    }
}

void expectWritten (const juce::Result& result)
{
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
}

/** One change by one of the stores, kept in the model too. */
void changeSomething (FileBackedLibraryStore& store, juce::Random& random, Records& records, int& nextNew)
{
    const int choice = random.nextInt (100);
    if (choice < 55 || records.empty())
    {
        // A save of a known sample or of a new one.
        const int i = records.empty() || random.nextBool() ? nextNew++ : random.nextInt (nextNew);
        SampleMetadata record;
        record.rootNote = 30 + random.nextInt (60);
        record.analysis = random.nextBool() ? "x&y <" + juce::String (i) + ">" : juce::String();
        expectWritten (store.save (pathOfSample (i), record));
        records[pathOfSample (i)] = record.rootNote;
    }
    else if (choice < 75)
    {
        const auto victim = std::next (records.begin(), random.nextInt ((int) records.size()));
        expectWritten (store.removeSample (victim->first));
        records.erase (victim);
    }
    else if (choice < 85)
    {
        // Many new samples at once, as a restored project brings them.
        const int count = 1 + random.nextInt (90);
        store.restoreFromValueTree (stateWithSamples (nextNew, count, 50));
        expectWritten (store.getLastWriteResult());
        for (int i = nextNew; i < nextNew + count; ++i)
            records[pathOfSample (i)] = 50;
        nextNew += count;
    }
    else if (choice < 98)
    {
        const auto chosen = std::next (records.begin(), random.nextInt ((int) records.size()));
        expectWritten (store.setFavourite (chosen->first, random.nextBool()));
    }
    else
    {
        expectWritten (store.clearLibrary());
        records.clear();
    }
}
} // namespace

TEST (LibraryTurns, storesTakingTurnsWriteWhatJuceWritesAndLoseNothing)
{
    TempFolder folder;
    const auto libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore first (libraryFile);
    FileBackedLibraryStore second (libraryFile);
    juce::Random random (2024);
    Records records;
    int nextNew = 0;

    first.restoreFromValueTree (stateWithSamples (0, 150, 48));
    for (int i = 0; i < 150; ++i)
        records[pathOfSample (i)] = 48;
    nextNew = 150;

    for (int step = 0; step < 300; ++step)
    {
        auto& store = random.nextBool() ? first : second;
        changeSomething (store, random, records, nextNew);
        if (HasFatalFailure())
            return;

        const auto bytes = bytesOf (libraryFile);
        ASSERT_EQ (bytes, asJuceWritesIt (libraryFile)) << "step " << step;
        if (step % 25 == 0)
            expectRecords (libraryFile, records, step);
    }
    expectRecords (libraryFile, records, 300);
}

/** A store with twenty samples that has written its file once, with sample savedSample at root 61. */
struct WrittenLibrary : ::testing::Test
{
    void writeOnce (int savedSample)
    {
        store.restoreFromValueTree (stateWithSamples (0, 20, 48));
        record.rootNote = 61;
        ASSERT_TRUE (store.save (pathOfSample (savedSample), record).wasOk());
    }

    TempFolder folder;
    const juce::File libraryFile = folder.file ("library.xml");
    FileBackedLibraryStore store { libraryFile };
    SampleMetadata record;
};

// A program that writes the file in a form of its own (here: with LF line ends, or the attributes
// on one line) gets it back as JUCE writes it, as every change always did: from a store that had
// the file open, and from one opened on it.
TEST_F (WrittenLibrary, aFileWrittenInAnotherFormIsWrittenBackWhole)
{
    ASSERT_NO_FATAL_FAILURE (writeOnce (3));

    const auto written = libraryFile.loadFileAsString();
    const auto putInPlace = [this] (const juce::String& text) {
        return libraryFile.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };
    for (const auto& otherForm : { written.replace ("\r\n", "\n"), written.replace ("\r\n          ", " ") })
    {
        ASSERT_TRUE (putInPlace (otherForm));
        record.rootNote = 62;
        ASSERT_TRUE (store.save (pathOfSample (5), record).wasOk());
        EXPECT_EQ (bytesOf (libraryFile), asJuceWritesIt (libraryFile));

        ASSERT_TRUE (putInPlace (otherForm));
        FileBackedLibraryStore opened (libraryFile);
        ASSERT_TRUE (opened.save (pathOfSample (6), record).wasOk());
        EXPECT_EQ (bytesOf (libraryFile), asJuceWritesIt (libraryFile));
        EXPECT_EQ (FileBackedLibraryStore (libraryFile).load (pathOfSample (3))->rootNote, 61);
    }
}

// Only one sample of many written in another form: the reader reads only that one, and the store
// still writes the whole file as JUCE would.
TEST_F (WrittenLibrary, oneSampleChangedInAnotherFormIsWrittenBackAsJuceWritesIt)
{
    ASSERT_NO_FATAL_FAILURE (writeOnce (9));

    auto text = libraryFile.loadFileAsString();
    const auto sample = text.indexOf (pathOfSample (9));
    const auto lineBreak = text.indexOf (sample, "\r\n          ");
    ASSERT_GT (lineBreak, sample);
    text = text.replaceSection (lineBreak, 12, " ").replace ("rootNote=\"61\"", "rootNote=\"66\"");
    ASSERT_TRUE (libraryFile.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));

    record.rootNote = 70;
    ASSERT_TRUE (store.save (pathOfSample (2), record).wasOk());
    EXPECT_EQ (bytesOf (libraryFile), asJuceWritesIt (libraryFile));
    EXPECT_EQ (store.load (pathOfSample (9))->rootNote, 66);
    EXPECT_EQ (FileBackedLibraryStore (libraryFile).load (pathOfSample (9))->rootNote, 66);
}
} // namespace qv::test
