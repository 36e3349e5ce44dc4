// Reading the data file for export: one read of at most the largest file the format allows, checked
// before any of it is used.
#include "export/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/utf.h"
#include "registry/registry.h"
#include "shell/device_model.h"
#include "system/device_paths.h"
#include "system/device_root.h"

namespace zorpa_export {

namespace fs = std::filesystem;

namespace {

// The offset just past the last possible slot. It limits how much is read, however large the file
// really is.
constexpr size_t kLargestFile = slotOffset(kMaxPages);

// The whole file, or as much of it as the format can use. Opened without a lock and without blocking on
// something that is not a plain file.
bool readBytes(const fs::path& path, std::vector<unsigned char>& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st{};
    // Checks the open descriptor rather than the path, so the file tested is the one that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path.string() + " is not a file";
        ::close(fd);
        return false;
    }
    bytes.resize(kLargestFile);
    size_t have = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the end of the file or
    // a full buffer. An interrupted call is simply tried again.
    while (have < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(have);
    return true;
}

// Writes zeros at fixed places in the record, so a string read from soundPath ends by unit 259
// even when the file has no terminator.
void terminateStrings(PageRecord& r) {
    r.soundPath[259] = 0;
    r.titleGuard = 0;
    r.textGuard = 0;
}

}  // namespace

// Fails only if the file can't be read, is shorter than its header or has the wrong tag. A bad
// page does not stop the rest: it stays in the list with the reason in why and readable unset, so
// page numbers still match the positions in the file.
ReadStatus readDataFile(const fs::path& path, DataFile& out, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!readBytes(path, bytes, error)) return ReadStatus::CannotOpen;
    // The length is tested first, so the two tag bytes exist when they are compared. The tag is
    // stored low byte first.
    if (bytes.size() < kHeaderSize || bytes[0] != (kFileTag & 0xFF) || bytes[1] != (kFileTag >> 8)) {
        error = "not a Zorpa! data file";
        return ReadStatus::NotDataFile;
    }
    std::memcpy(&out.header, bytes.data(), kHeaderSize);
    out.header.defaultSoundPath[259] = 0;
    out.pages.clear();
    std::vector<bool> seen(kMaxPages, false);
    // lastPosition is the last index in use, not a count: a value of 0 means one page.
    for (int position = 0; position <= out.header.lastPosition; ++position) {
        Page page;
        page.number = position + 1;
        page.slot = out.header.pageOrder[position];
        // The order of these tests matters. The slot must be known to be below kMaxPages before it
        // indexes seen, and its record must lie wholly within the bytes read before it is copied.
        if (position >= kMaxPages || page.slot >= kMaxPages) {
            page.why = "beyond the 255 pages a file holds";
        } else if (page.slot >= out.header.slotCount) {
            page.why = "its slot is not in the file";
        } else if (bytes.size() < slotOffset(page.slot) + kRecordSize) {
            page.why = "its record is cut short";
        } else if (seen[page.slot]) {
            page.why = "its record belongs to an earlier page";
        } else {
            std::memcpy(&page.record, bytes.data() + slotOffset(page.slot), kRecordSize);
            terminateStrings(page.record);
            if (page.record.flags & PAGE_FREE) page.why = "its record is marked deleted";
            else page.readable = true;
            // Set for deleted records as well, so a second position naming the same slot is
            // reported as a duplicate either way.
            seen[page.slot] = true;
        }
        out.pages.push_back(std::move(page));
    }
    return ReadStatus::Ok;
}

// Judges the width by where the ink data ends. A width fits only if every readable page is zero
// from that model's inkLength to the end of the field; one nonzero byte on one page rules it out.
// 480 is tried before 640, so a file with only blank pages gives 480. With no readable page, or
// when neither fits, the answer is 240.
int guessScreenWidth(const DataFile& file) {
    bool any = false, zeroAfter480 = true, zeroAfter640 = true;
    for (const Page& p : file.pages) {
        if (!p.readable) continue;
        any = true;
        const BYTE* ink = p.record.ink;
        for (int i = modelForWidth(480).inkLength; i < kInkFieldSize; ++i) zeroAfter480 = zeroAfter480 && ink[i] == 0;
        for (int i = modelForWidth(640).inkLength; i < kInkFieldSize; ++i) zeroAfter640 = zeroAfter640 && ink[i] == 0;
    }
    if (!any) return 240;
    if (zeroAfter480) return 480;
    if (zeroAfter640) return 640;
    return 240;
}

// Finds the data file below a device's root folder. A missing registry value, or an empty one,
// falls back to the default install folder, so only a missing device or a missing data file
// returns nothing, with the reason in error.
std::optional<fs::path> dataFileOfDevice(const fs::path& rootDir, std::string& error) {
    const ce::DeviceRoot root(rootDir);
    if (!root.exists()) {
        error = "no device at " + rootDir.string();
        return std::nullopt;
    }
    std::u16string installDir;
    std::string regError;
    if (!ce::registry::getString(root, u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Velmont Zorpa!", u"InstallDir", installDir,
                                 regError) ||
        installDir.empty())
        installDir = u"\\Program Files\\Zorpa";
    // While a closing program swaps in its compacted copy, "zorpa.dat" is briefly missing; the program itself
    // would then take "zorpa.new", else "zorpa.old".
    for (const char16_t* name : {u"\\zorpa.dat", u"\\zorpa.new", u"\\zorpa.old"}) {
        if (auto host = ce::hostPathFor(root, installDir + name, true)) return host;
    }
    error = "no data file on the device at " + rootDir.string() + " (" + ce::toUtf8(installDir) + "\\zorpa.dat)";
    return std::nullopt;
}

}  // namespace zorpa_export
