// zorpa-export [FILE | --root DIR] [--screen WIDTH] [--png DIR [--scale N]] [--markdown FILE|-] [--json FILE|-]
//              [--ics FILE|-]
//
// Takes the pages out of a data file (the default device's unless a file or another device is named) as
// pictures, Markdown, JSON and iCalendar. The file is only read, without a lock, so a running program is
// never kept from it. Exit status: 0 all pages exported, 3 some pages could not be read (the rest are
// exported), 1 nothing could be exported or an output could not be written, 2 a wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>

#include "export/data_file.h"
#include "export/outputs.h"
#include "export/picture.h"
#include "export/text.h"
#include "system/device_root.h"

namespace fs = std::filesystem;
using namespace zorpa_export;

namespace {

struct Options {
    std::optional<fs::path> file, root, pngDir;
    std::optional<std::string> markdown, json, ics;   // a path or "-"
    int screenWidth = 0;                               // 0: from the device or the file
    int scale = 1;
};

int usage(const char* why = nullptr) {
    if (why) std::fprintf(stderr, "zorpa-export: %s\n", why);
    std::fprintf(stderr,
                 "usage: zorpa-export [FILE | --root DIR] [--screen 240|480|640] [--png DIR [--scale N]]\n"
                 "                    [--markdown FILE|-] [--json FILE|-] [--ics FILE|-]\n");
    return 2;
}

// A whole positive number no larger than `most`; 0 for anything else.
int smallNumber(const char* text, int most) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == 0 && v >= 1 && v <= most ? static_cast<int>(v) : 0;
}

// "480" or "480x240": the screen width.
int screenWidthOf(const std::string& text) {
    const std::string width = text.substr(0, text.find('x'));
    const int w = smallNumber(width.c_str(), 100000);
    return modelForWidth(w).canvasWidth ? w : 0;
}

bool parse(int argc, char** argv, Options& o, int& status) {
    status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            usage();
            status = 2;
            return false;
        }
        if (a == "--root" || a == "--png" || a == "--markdown" || a == "--json" || a == "--ics" || a == "--scale" ||
            a == "--screen") {
            if (!hasValue) {
                status = usage((a + " needs a value").c_str());
                return false;
            }
            const std::string v = argv[++i];
            if (a == "--root") o.root = v;
            else if (a == "--png") o.pngDir = v;
            else if (a == "--markdown") o.markdown = v;
            else if (a == "--json") o.json = v;
            else if (a == "--ics") o.ics = v;
            else if (a == "--scale" && !(o.scale = smallNumber(v.c_str(), 16))) status = usage("--scale takes 1 to 16");
            else if (a == "--screen" && !(o.screenWidth = screenWidthOf(v))) status = usage("--screen takes 240, 480 or 640");
            if (status) return false;
        } else if (!a.empty() && a[0] == '-') {
            status = usage(("unknown option " + a).c_str());
            return false;
        } else if (o.file) {
            status = usage("one data file at a time");
            return false;
        } else {
            o.file = a;
        }
    }
    int toStdout = 0;
    for (const auto* out : {&o.markdown, &o.json, &o.ics}) toStdout += *out && **out == "-";
    if (o.file && o.root) status = usage("a data file or --root, not both");
    else if (!o.pngDir && !o.markdown && !o.json && !o.ics) status = usage("nothing to export: give --png, --markdown, --json or --ics");
    else if (toStdout > 1) status = usage("only one output can go to standard output");
    return status == 0;
}

// The device a data file lies in (<root>/fs/...), if any.
std::optional<ce::DeviceRoot> deviceHolding(const fs::path& file) {
    std::error_code ec;
    fs::path dir = fs::absolute(file, ec).parent_path();
    for (; !ec && dir.has_relative_path(); dir = dir.parent_path()) {
        if (dir.filename() == "fs" && fs::is_regular_file(dir.parent_path() / "profile.txt", ec))
            return ce::DeviceRoot(dir.parent_path());
    }
    return std::nullopt;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char out[20];
    std::strftime(out, sizeof out, "%Y%m%dT%H%M%SZ", &t);
    return out;
}

bool writeFile(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) std::fprintf(stderr, "zorpa-export: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

bool writeText(const std::string& where, const std::string& text) {
    if (where != "-") return writeFile(where, text.data(), text.size());
    std::cout << text;
    std::cout.flush();
    return static_cast<bool>(std::cout);
}

bool writePictures(const Export& e, const fs::path& dir, int scale) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "zorpa-export: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    bool ok = true;
    const int count = static_cast<int>(e.file.pages.size());
    for (const Page& p : e.file.pages) {
        if (!p.readable) continue;
        std::vector<unsigned char> png;
        if (!encodePng(pictureOf(p.record, e.model), scale, png)) {
            std::fprintf(stderr, "zorpa-export: cannot make the picture of page %d\n", p.number);
            ok = false;
            continue;
        }
        ok = writeFile(dir / pictureFileName(p.number, count, utf8(p.record.title)), png.data(), png.size()) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int status = 0;
    if (!parse(argc, argv, o, status)) return status;

    std::string error;
    fs::path path;
    std::optional<ce::DeviceRoot> device;
    if (o.file) {
        path = *o.file;
        device = deviceHolding(path);
    } else {
        device = ce::DeviceRoot(o.root ? *o.root : ce::DeviceRoot::defaultPath());
        auto found = dataFileOfDevice(device->dir(), error);
        if (!found) {
            std::fprintf(stderr, "zorpa-export: %s\n", error.c_str());
            return 1;
        }
        path = *found;
    }

    DataFile file;
    if (readDataFile(path, file, error) != ReadStatus::Ok) {
        std::fprintf(stderr, "zorpa-export: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }

    // The picture size follows the screen model that wrote the file: as told, else the device's, else read
    // from the file itself.
    int width = o.screenWidth;
    if (!width && device) {
        const int profileWidth = device->readProfile().screenWidth;
        if (modelForWidth(profileWidth).canvasWidth) width = profileWidth;
    }
    if (!width) width = guessScreenWidth(file);

    std::error_code ec;
    const Export e{file, width, modelForWidth(width),
                   o.pngDir ? std::optional<fs::path>(fs::absolute(*o.pngDir, ec)) : std::nullopt};
    bool ok = true;
    if (o.pngDir) ok = writePictures(e, *e.pictureDir, o.scale) && ok;
    if (o.markdown) {
        const fs::path dir = *o.markdown == "-" ? fs::current_path(ec) : fs::absolute(*o.markdown, ec).parent_path();
        ok = writeText(*o.markdown, markdownOf(e, dir)) && ok;
    }
    if (o.json) ok = writeText(*o.json, jsonOf(e)) && ok;
    if (o.ics) ok = writeText(*o.ics, icsOf(e, utcStamp())) && ok;

    int unreadable = 0;
    for (const Page& p : file.pages) {
        if (p.readable) continue;
        std::fprintf(stderr, "zorpa-export: page %d can't be read: %s\n", p.number, p.why.c_str());
        ++unreadable;
    }
    if (!ok) return 1;
    return unreadable ? 3 : 0;
}
