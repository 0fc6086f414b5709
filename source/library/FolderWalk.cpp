/*
 * Collects files below a folder by a depth-first walk that survives symbolic-link cycles.
 * findFilesMatching turns a wildcard into a name test and passes it to findFilesBelow, which
 * starts walkFolder with an empty visited set; the recursion shares that set and the result array.
 */
#include "library/FolderWalk.h"

#include "platform/Platform.h"

#include <filesystem>
#include <set>

namespace qv
{
namespace
{
juce::String canonicalPathOf (const juce::File& folder)
{
    std::error_code error;
    const auto canonical = std::filesystem::canonical (std::filesystem::u8path (folder.getFullPathName().toStdString()),
                                                       error);
    // A path that cannot be resolved is used as it stands, so the walk goes on.
    return error ? folder.getFullPathName() : juce::String::fromUTF8 (canonical.u8string().c_str());
}

// Each real folder is entered once (by its canonical path), which ends symbolic-link cycles.
void walkFolder (const juce::File& folder, const juce::String& canonicalFolder,
                 const std::function<bool (const juce::String&)>& accept, std::set<juce::String>& visited,
                 juce::Array<juce::File>& found)
{
    if (! visited.insert (canonicalFolder).second)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();

        if (entry.isDirectory())
        {
            // Only links need resolving; a plain child is its parent's canonical path plus its
            // name. Below /a, a link /a/kits/up to /a resolves to /a, which is already visited, so
            // the walk turns back.
            const auto canonicalChild = file.isSymbolicLink()
                                            ? canonicalPathOf (file)
                                            : juce::File::addTrailingSeparator (canonicalFolder) + file.getFileName();
            walkFolder (file, canonicalChild, accept, visited, found);
        }
        else if (accept (file.getFileName()) && platform::isExistingFile (file))
        {
            // The path is stored as the walk met it, so a file reached through a link keeps the
            // link's name in its path.
            found.add (file);
        }
    }
}

juce::StringArray parseWildcard (const juce::String& wildcard)
{
    // "*.wav; *.aif," gives the two patterns *.wav and *.aif.
    juce::StringArray patterns;
    patterns.addTokens (wildcard, ";,", "\"'");
    patterns.trim();
    patterns.removeEmptyStrings();
    return patterns;
}
} // namespace

juce::Array<juce::File> findFilesBelow (const juce::File& folder, const std::function<bool (const juce::String&)>& accept)
{
    juce::Array<juce::File> found;
    if (! platform::isExistingDirectory (folder))
        return found;

    std::set<juce::String> visited;
    walkFolder (folder, canonicalPathOf (folder), accept, visited, found);
    return found;
}

juce::Array<juce::File> findFilesMatching (const juce::File& folder, const juce::String& wildcard)
{
    // A wildcard without patterns matches no file, rather than every file.
    const auto patterns = parseWildcard (wildcard);
    return findFilesBelow (folder, [&patterns] (const juce::String& fileName) {
        for (const auto& pattern : patterns)
            if (fileName.matchesWildcard (pattern, true))
                return true;
        return false;
    });
}
} // namespace qv
