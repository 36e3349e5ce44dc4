// The program's data file read on the host as the program left it: the header, and the records by slot, by
// position or by title. What a file cut short does not hold reads as zeros.
#pragma once
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "store/file_format.h"

namespace ce::testing {

inline std::vector<unsigned char> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The title of a record, up to its end or the field's.
inline std::u16string titleOf(const PageRecord& r) {
    std::u16string t;
    for (size_t i = 0; i < std::size(r.title) && r.title[i]; ++i) t += r.title[i];
    return t;
}

class DataFile {
public:
    explicit DataFile(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    static DataFile read(const std::filesystem::path& path) { return DataFile(readBytes(path)); }

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    bool hasHeader() const { return bytes_.size() >= sizeof(FileHeader); }

    FileHeader header() const {
        FileHeader h{};
        if (hasHeader()) std::memcpy(&h, bytes_.data(), sizeof(h));
        return h;
    }
    PageRecord slot(int slot) const {
        PageRecord r{};
        if (bytes_.size() >= slotOffset(slot) + sizeof(r)) std::memcpy(&r, bytes_.data() + slotOffset(slot), sizeof(r));
        return r;
    }
    PageRecord atPosition(int position) const { return slot(header().pageOrder[position]); }
    // The live page titled `title`, looked up in page order; nullopt when no page has it.
    std::optional<PageRecord> titled(const std::u16string& title) const {
        if (!hasHeader()) return std::nullopt;
        const FileHeader h = header();
        for (int p = 0; p <= h.lastPosition; ++p) {
            const PageRecord r = slot(h.pageOrder[p]);
            if (!(r.flags & PAGE_FREE) && titleOf(r) == title) return r;
        }
        return std::nullopt;
    }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace ce::testing
