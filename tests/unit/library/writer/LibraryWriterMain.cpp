// Saves a number of records into a library file from its own process, so that a test can run
// several writers at once. Usage: qv_library_writer <library file> <sample folder> <count>.
// Exits with 0 when every save was written, 1 when one was not, 2 on bad arguments.
#include "library/FileBackedLibraryStore.h"

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;

    const juce::File libraryFile (juce::String::fromUTF8 (argv[1]));
    const juce::File sampleFolder (juce::String::fromUTF8 (argv[2]));
    const auto count = juce::String (argv[3]).getIntValue();

    qv::FileBackedLibraryStore store (libraryFile);
    for (int i = 0; i < count; ++i)
    {
        qv::SampleMetadata record;
        record.rootNote = 36 + i % 48;
        store.save (sampleFolder.getChildFile ("s" + juce::String (i) + ".wav").getFullPathName(), record);
        if (store.getLastWriteResult().failed())
            return 1;
    }
    return 0;
}
