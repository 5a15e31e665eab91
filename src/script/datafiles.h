// Files as the data commands see them: data file names, whole-file reads, line reads with the
// read cache, rewrites through a temporary file, and the update lock with its retries.
// Names are cp1252 ("ANSI") paths with "\" or "/"; native names are what the system takes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ludora {

inline constexpr std::string_view kEmbeddedFilePrefix = "embedded:\\\\\\";
bool IsEmbeddedFileName(std::string_view name);

// The data file rule: a name with a folder but no drive gets the publication's drive in front
// (with a separator when the name does not begin with one; on this system the drive is empty,
// so such names start at the root), a bare name is taken in the publication folder, other names
// are used as they are. pubDir ends with a separator.
std::string ResolveDataPath(std::string_view name, std::string_view pubDir, std::string_view pubDrive);

// Whether the text names a drive ("C:...") or a network share ("\\server...").
bool HasDrive(std::string_view name);
// "C:" or "\\server\share" as written, or "" (POSIX paths have no drive).
std::string ExtractFileDrive(std::string_view name);

// The system's name of a cp1252 path: as written when it exists, else matched without regard
// to case (the folder alone when the file itself does not exist yet).
std::string NativeFileName(std::string_view ansiPath);

// A wait between two tries of an update (host Wait in the player, nothing in tests).
using WaitFunction = std::function<void(int ms)>;

// Every function below returns a classic error number (errorcodes.h), 0 on success.

// The whole file, byte for byte. A folder gives 5.
int ReadWholeFile(const std::string& native, std::string& out);

// Lines of a text: CR LF, LF or a lone CR ends a line; a line end at the very end adds no
// empty line.
std::vector<std::string_view> SplitLines(std::string_view text);
// The lines joined with CR LF, none after the last.
std::string JoinLines(const std::vector<std::string>& lines);

// Line n (from 1) of a file. found is false (and line empty) beyond the end. The last file
// read this way (name compared without regard to case, same file, unchanged) continues from
// the cached position when n is not below the next cached line; the cache is cleared at end of
// file. ansiName is the key; native the file to read.
int ReadFileLine(std::string_view ansiName, const std::string& native, long long n, std::string& line, bool& found);
// Forgets the cached position (tests and benchmarks).
void ClearLineReadCache();

// An update of an existing file holds it open for reading and writing with other writers
// excluded; the open is tried up to 11 times 250 ms apart while it fails (5 when it stays busy).
// A missing file is created whole: its contents are written beside it and renamed into place,
// so that it appears complete or not at all, and a file of that name made meanwhile by someone
// else is left alone.
//
// Rewrite: change receives the current contents (nullptr for a missing file) and fills the new
// ones (or returns a classic error number to leave the file alone); the new contents go to a
// temporary file in the same folder that then replaces the file, so a failed rewrite never
// truncates or loses the old file.
int RewriteFile(const std::string& native, const WaitFunction& wait,
                const std::function<int(const std::string* current, std::string& out)>& change);
// Append: when the file is not empty and does not end with CR LF, CR LF goes first; then the
// text, in place. A failed write leaves the file at its old length. The append is noted first
// in a journal beside the file (".NAME.ludora-append"): when a kill stops it halfway, the next
// update or read of the file here (RewriteFile, AppendToFile, ReadWholeFile, ReadFileLine,
// CopyFileReplacing) takes the part back, so that the file holds its old contents, or the old
// ones and the whole text.
int AppendToFile(const std::string& native, const WaitFunction& wait, std::string_view text);

// Copies a file: the copy replaces dest through a temporary file and is never read-only.
// 300 when source and dest are the same file.
int CopyFileReplacing(const std::string& source, const std::string& dest);

// The device names "LPT1" to "LPT4" and "COM1" to "COM4" (without regard to case): the
// system's device ("/dev/lp0".., "/dev/ttyS0"..), or "" for other names.
std::string DevicePath(std::string_view name);
// The text followed by CR LF written straight to a device.
int WriteToDevice(const std::string& device, std::string_view text);

}  // namespace ludora
