#include "library/LibraryFile.h"

#include "library/LibraryNodes.h"
#include "platform/FileReading.h"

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

/** The bytes of the whole file, as JUCE's XmlElement writes them; the layout stays empty for a
    tree only JUCE's own writer writes that way. */
std::string bytesOf (const juce::ValueTree& library, libraryxml::Layout& layout, const LibraryImage& image)
{
    std::string bytes;
    bytes.reserve (image.size() + image.size() / 8);
    const auto unchanged = image.unchangedFor (library);
    if (libraryxml::write (library, bytes, layout, &unchanged))
        return bytes;

    const auto xml = library.createXml();
    if (xml == nullptr)
        return {};
    juce::MemoryOutputStream out;
    xml->writeTo (out);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

juce::Result writeBytesTo (const juce::File& target, const std::string& bytes)
{
    if (bytes.empty())
        return juce::Result::fail ("Could not write " + target.getFullPathName());

    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return juce::Result::fail ("Could not write " + target.getFullPathName());

        out.write (bytes.data(), bytes.size());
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

// 50,000 samples, the most an import adds, take about 30 MB: a file far beyond that is no
// library, and reading it whole could take all the memory there is.
constexpr juce::int64 maxLibraryBytes = 256 * 1024 * 1024;
} // namespace

// Anything at the path but a folder counts as a file: what is no regular file is then found
// unreadable and kept aside instead of being replaced.
bool LibraryFile::isAbsent() const
{
    return file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory();
}

LibraryFile::ReadOutcome LibraryFile::readInto (juce::ValueTree& library, juce::String* whyUnreadable) const
{
    if (isAbsent())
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

juce::Result LibraryFile::write (const juce::ValueTree& library, LibraryImage& image) const
{
    // The new file takes the old one's place by a rename, which asks only for the folder's
    // permission: a library the user made read-only would be replaced without a word.
    if (file.exists() && ! file.hasWriteAccess())
        return juce::Result::fail ("Could not write " + file.getFullPathName());

    file.getParentDirectory().createDirectory();
    libraryxml::Layout layout;
    auto bytes = bytesOf (library, layout, image);
    const auto written = writeBytesTo (file, bytes);
    if (written.wasOk() && ! layout.childStarts.empty())
        image.take (std::move (bytes), std::move (layout), library);
    else
        image.forget();
    return written;
}

LibraryFile::ReadOutcome LibraryFile::read (juce::ValueTree& library, LibraryImage& image) const
{
    if (isAbsent())
        return ReadOutcome::noFile;

    std::string bytes;
    if (platform::readRegularFile (file, maxLibraryBytes, bytes).wasOk())
    {
        switch (image.refresh (std::move (bytes), library))
        {
            case LibraryImage::Refresh::unchanged: return ReadOutcome::unchanged;
            case LibraryImage::Refresh::updated:
                for (auto child : library)
                    limitNamesAndPaths (child);
                return ReadOutcome::loaded;
            case LibraryImage::Refresh::notOurs: break;
        }
    }

    image.forget();
    return readInto (library);
}
} // namespace qv
