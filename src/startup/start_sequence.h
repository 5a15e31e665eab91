// The steps of the start-up sequence that need no window: where embedded files are extracted,
// which page the publication starts on, the text of a failed reading, the subroutine labels.
// The main window runs them in this order while it is created.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "startup/command_line.h"
#include "startup/settings.h"

namespace ludora {

// The first usable place the extraction options name (Windows folder, temporary folder, the
// publication's folder, its own folder, created when missing); a place that cannot be written
// to (a read-only medium) and no choice at all give the temporary folder. The temporary folder
// is the run's private folder in it (PrivateTempFolder), or "" when that cannot be made.
std::string ChooseExtractionFolder(const PublicationSettings& settings, const std::string& publicationFile);

// The page the publication starts on: the screen saver's configuration mode starts on the
// page "Config", a /K switch on the page it names (page 1 when either is missing), otherwise the
// container's start page; an invalid index gives page 1, or the master page when there is no
// other. findPage: the index of a page by name, or -1.
int ChooseStartPage(int containerStartPage, const CommandLine& commandLine, int pageCount,
                    const std::function<int(std::string_view)>& findPage);

// The message of a start that could not read the publication (code: a container status).
std::string ReadFailureText(int code);
// Why OpenContainer failed on that file with that code, for standard error (the box only says
// that the resources cannot be read): "not found", "is a folder", "not a publication: ...",
// "the publication's directory is damaged"...
std::string OpenFailureReason(const std::string& fileName, int code);
// Whether the file ends with a publication container's mark: a publication, maybe a damaged one
// (a player with nothing appended to it is not).
bool CarriesPublication(const std::string& fileName);

// The labels of the subroutine script, without their colon.
std::vector<std::string> SubroutineLabels(std::string_view subroutineScript);

}  // namespace ludora
