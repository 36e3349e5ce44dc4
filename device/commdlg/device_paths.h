// Device paths ("\folder\name") as the file dialog and the recorder handle them, and file helpers
// that go through the device's own file API.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ce::dialogs {

// "\My Documents" + "x.wav" -> "\My Documents\x.wav"; the root "\" takes no second backslash.
std::u16string joinPath(std::u16string_view folder, std::u16string_view name);
// The folder of a path ("\a\b.wav" -> "\a", "\b.wav" -> "\"); empty when the path has no backslash.
std::u16string folderOf(std::u16string_view path);
// The part after the last backslash.
std::u16string nameOf(std::u16string_view path);
// Removes a trailing backslash (except for the root) and turns "/" into "\".
std::u16string normalizeFolder(std::u16string_view folder);

bool folderExists(const std::u16string& path);
bool fileExists(const std::u16string& path);
// Creates every missing folder on the way to `folder`.
bool createFolders(const std::u16string& folder);
// Writes `bytes` as the whole file; a file that could not be written whole is removed again.
bool writeDeviceFile(const std::u16string& path, const std::vector<uint8_t>& bytes);
// Puts the file `from` in the place of `to`, which keeps its old content unless the move succeeds;
// `aside` is the name the old file waits under meanwhile.
bool replaceDeviceFile(const std::u16string& from, const std::u16string& to, const std::u16string& aside);

}  // namespace ce::dialogs
