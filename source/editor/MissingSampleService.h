#pragma once

#include "editor/FileChooserSlot.h"
#include "editor/StatusTexts.h"

#include <optional>

// The missing-file service in the character drawer: getting back a sample that the host's project
// names but that is no longer where it was. The processor does the recovery; these functions ask
// it and say what the status line shows.
namespace qv::missing
{
inline constexpr const char* standby = "SERVICE ON STANDBY / NO MISSING SAMPLE";
inline constexpr const char* recovered = "MISSING SAMPLE RECOVERED";
inline constexpr const char* noLibraryMatch = "NO LIBRARY MATCH";

bool isSampleMissing (QuorvelProcessor& processor);

/** The dialogs of "LOCATE FILE" (any audio file) and "LOCATE FOLDER". */
FileChooserRequest locateFileRequest (QuorvelProcessor& processor);
FileChooserRequest locateFolderRequest();

/** A dialog's answer. Nothing for an answer that names no existing file (or folder): the user
    cancelled. The sample may have come back in the meantime (a session restore, a drop, another
    button): then the answer changes nothing and the standby text is the line. */
std::optional<status::Line> recoverFromFile (QuorvelProcessor& processor, const juce::File& file);
std::optional<status::Line> recoverFromFolder (QuorvelProcessor& processor, const juce::File& folder);

/** "SEARCH LIBRARY": the library's first existing sample named like the missing one. */
status::Line searchLibrary (QuorvelProcessor& processor);
} // namespace qv::missing
