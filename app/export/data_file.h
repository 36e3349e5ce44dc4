// The data file as the exporter sees it: read once into memory, without any lock, so a running program
// keeps its own exclusive open; the pages in the user's order, each readable or not.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/file_format.h"

namespace zorpa_export {

struct Page {
    int number = 0;        // position + 1
    int slot = -1;
    bool readable = false;
    std::string why;       // what is wrong with an unreadable page
    PageRecord record{};   // strings end inside their fields
};

struct DataFile {
    FileHeader header{};
    std::vector<Page> pages;   // every position, in order
};

enum class ReadStatus { Ok, CannotOpen, NotDataFile };

// Reads `path`; `error` says why when the status is not Ok.
ReadStatus readDataFile(const std::filesystem::path& path, DataFile& out, std::string& error);

// Which of the three screen models most likely wrote the file, from the ink bytes the 480 and 640 models
// leave outside their pictures (zero in every page they made); 240 when nothing tells.
int guessScreenWidth(const DataFile& file);

// The data file of a device root: "zorpa.dat" in the installation folder the registry names (the usual
// one when the registry names none), or the compaction's copy while a closing program swaps them.
std::optional<std::filesystem::path> dataFileOfDevice(const std::filesystem::path& root, std::string& error);

}  // namespace zorpa_export
