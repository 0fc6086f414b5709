#include "library/LibraryFile.h"

#include "library/LibraryNodes.h"
#include "platform/FileReading.h"
#include "platform/Platform.h"

#include <cstdio>

namespace qv
{
namespace
{
bool renameFile (const juce::File& from, const juce::File& to)
{
#if JUCE_WINDOWS
    return _wrename (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer()) == 0;
#else
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
#endif
}

juce::Result writeTreeTo (const juce::File& target, const juce::ValueTree& library)
{
    const auto xml = library.createXml();
    if (xml == nullptr)
        return juce::Result::fail ("Could not write " + target.getFullPathName());

    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return juce::Result::fail ("Could not write " + target.getFullPathName());

        xml->writeTo (out);
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail ("Could not write " + target.getFullPathName());
    }

    // The rename replaces the file in one step where the system allows it; where it refuses to
    // replace an existing file, the temporary file overwrites it instead.
    if (renameFile (temporary.getFile(), target) || temporary.overwriteTargetFileWithTemporary())
        return juce::Result::ok();

    return juce::Result::fail ("Could not write " + target.getFullPathName());
}
} // namespace

LibraryFile::ReadOutcome LibraryFile::readInto (juce::ValueTree& library, juce::String* whyUnreadable) const
{
    // 50,000 samples, the most an import adds, take about 30 MB: a file far beyond that is no
    // library, and reading it whole could take all the memory there is.
    constexpr juce::int64 maxLibraryBytes = 256 * 1024 * 1024;

    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return ReadOutcome::noFile;

    // Parsed from text, so that no entity the document declares makes the parser open more files.
    juce::String text;
    if (const auto read = platform::readRegularTextFile (file, maxLibraryBytes, text); read.failed())
    {
        if (whyUnreadable != nullptr)
            *whyUnreadable = read.getErrorMessage();
        return ReadOutcome::unreadable;
    }

    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return ReadOutcome::unreadable;

    auto loaded = juce::ValueTree::fromXml (*xml);
    if (! loaded.isValid() || loaded.getType() != library.getType())
        return ReadOutcome::unreadable;

    for (auto child : loaded)
        limitNamesAndPaths (child);
    library = loaded;
    return ReadOutcome::loaded;
}

// A file we cannot read may still be someone's library (a newer format, a hand edit gone wrong):
// it is kept beside the new file instead of being overwritten.
juce::Result LibraryFile::moveAside() const
{
    const auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable" + file.getFileExtension())
                           .getNonexistentSibling();
    if (file.moveFileTo (aside))
        return juce::Result::ok();

    return juce::Result::fail ("Could not move aside the unreadable " + file.getFullPathName());
}

juce::Result LibraryFile::write (const juce::ValueTree& library) const
{
    // The new file takes the old one's place by a rename, which asks only for the folder's
    // permission: a library the user made read-only would be replaced without a word.
    if (file.exists() && ! file.hasWriteAccess())
        return juce::Result::fail ("Could not write " + file.getFullPathName());

    file.getParentDirectory().createDirectory();
    return writeTreeTo (file, library);
}
} // namespace qv
