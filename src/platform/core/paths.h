// Paths as publications and scripts write them: "\" and "/" are both separators, text is cp1252.
// Paths the player produces use "/"; folder values end with "/".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ludora {

inline bool IsPathSep(char c) { return c == '\\' || c == '/'; }

// Bare file name: the part after the last "\", "/" or ":" (the drive separator of Windows paths).
std::string ExtractFileName(std::string_view path);
// Folder with its trailing separator ("" when the path has none).
std::string ExtractFilePath(std::string_view path);
// Folder without its trailing separator (the root "/" stays "/").
std::string ExtractFileDir(std::string_view path);
// Extension with its dot, taken from the bare name ("" when none).
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view folder);
std::string ExcludeTrailingPathDelimiter(std::string_view folder);
// folder + name with exactly one "/" between them.
std::string JoinPath(std::string_view folder, std::string_view name);
// Every "\" becomes "/".
std::string ForwardSlashes(std::string_view path);
// The full path of a file name: a relative name is taken from the current folder, "." and ".."
// are resolved by name (links are not followed), separators become "/".
std::string ExpandFileName(std::string_view path);

// A cp1252 path of the publication -> the UTF-8 file name of the operating system.
std::string ToNativePath(std::string_view ansiPath);
// A file name of the operating system -> cp1252 ("?" for characters outside cp1252).
std::string FromNativePath(std::string_view nativePath);

// Finds a file or folder on disk (native UTF-8 path). When the path does not exist as written,
// each component is matched without regard to case (cp1252 folding), since publications were
// made on a system that ignores case. Returns the real path, or nothing.
std::optional<std::string> FindPathNoCase(const std::string& nativePath);
bool FileExistsNative(const std::string& nativePath);
bool DirectoryExistsNative(const std::string& nativePath);

}  // namespace ludora
