// Small conversions every output shares: UTF-8 of the record's strings, alarm moments in calendar form,
// file names made from titles, base64.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/file_format.h"

namespace zorpa_export {

// A terminated UTF-16 field as UTF-8; ill-formed units become U+FFFD.
std::string utf8(const WCHAR* text);

struct Moment {
    int year, month, day, hour, minute, second;
};
// A FILETIME count of local time in calendar form; none for 0 and for moments past the year 9999.
std::optional<Moment> momentOf(const FILETIME& time);
// "2026-03-05T09:10:00"
std::string isoLocal(const Moment& m);

// The PNG name of a page: "01-Shopping.png", the number as wide as the largest one (at least two digits),
// the title with whatever a file name cannot or should not hold replaced; "01.png" without a title.
std::string pictureFileName(int number, int pageCount, const std::string& title);

std::string base64(const std::vector<unsigned char>& bytes);

}  // namespace zorpa_export
