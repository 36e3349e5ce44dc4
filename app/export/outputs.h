// The texts the exporter writes: Markdown for people, JSON for scripts, iCalendar for calendars.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "export/data_file.h"
#include "shell/device_model.h"

namespace zorpa_export {

struct Export {
    const DataFile& file;
    int screenWidth;
    DeviceModel model;
    std::optional<std::filesystem::path> pictureDir;   // where the PNGs go, when they are written
};

// One section per page; pictures linked relative to `markdownDir` when they are written.
std::string markdownOf(const Export& e, const std::filesystem::path& markdownDir);
// One object per page with every field of its record, the picture as a base64 PNG.
std::string jsonOf(const Export& e);
// One VEVENT per page with an alarm moment, a VALARM for the armed ones; `stampUtc` is DTSTAMP's value.
std::string icsOf(const Export& e, const std::string& stampUtc);

}  // namespace zorpa_export
