// zorpa-setup [--root DIR] [--remove [--purge]] [--no-desktop-entry]
//
// Puts the program onto a device: "\Program Files\Zorpa\zorpa.exe" with its alarm sound "zorpa.wav"
// beside it, the help file into "\Windows", the registry key with "InstallDir", and a desktop entry
// that starts the program on the default device. --remove takes them away again; the user's notes
// (zorpa.dat) stay unless --purge is given.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "system/device_paths.h"
#include "system/device_root.h"
#include "system/registry.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kKey[] = u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Velmont Zorpa!";
constexpr char16_t kInstallDir[] = u"\\Program Files\\Zorpa";

struct Options {
    fs::path root;
    bool remove = false;
    bool purge = false;
    bool desktopEntry = true;
};

int usage() {
    std::fprintf(stderr, "usage: zorpa-setup [--root DIR] [--remove [--purge]] [--no-desktop-entry]\n");
    return 2;
}

fs::path selfDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

std::optional<fs::path> onDevice(const ce::DeviceRoot& root, std::u16string_view path) {
    return ce::hostPathFor(root, path, false);
}

bool copyInto(const fs::path& from, const fs::path& to, bool executable, std::string& error) {
    std::error_code ec;
    if (!fs::exists(from, ec)) {
        error = from.string() + " is missing (build the program first)";
        return false;
    }
    // Beside the target first, then renamed over it, so a running copy keeps its file.
    fs::path part = to;
    part += ".part";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (!ec && executable)
        fs::permissions(part, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
    if (!ec) fs::rename(part, to, ec);
    if (ec) {
        error = "cannot write " + to.string() + ": " + ec.message();
        fs::remove(part, ec);
        return false;
    }
    return true;
}

fs::path desktopEntryPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (data && *data) base = data;
    else if (const char* home = std::getenv("HOME")) base = fs::path(home) / ".local/share";
    else return {};
    return base / "applications" / "zorpa.desktop";
}

bool writeDesktopEntry(std::string& error) {
    fs::path path = desktopEntryPath();
    if (path.empty()) {
        error = "no HOME to put the desktop entry in";
        return false;
    }
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    fs::path cedevice = selfDir() / "cedevice";
    std::ofstream out(path, std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Zorpa!\n"
        << "Comment=Pocket reminder notes on the handheld device\n"
        << "Exec=\"" << cedevice.string() << "\" run \"/Program Files/Zorpa/zorpa.exe\"\n"
        << "Terminal=false\n"
        << "Categories=Utility;\n";
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

int install(const Options& o) {
    ce::DeviceRoot root(o.root);
    std::string error;
    if (!root.create(error)) {
        std::fprintf(stderr, "zorpa-setup: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    auto dir = onDevice(root, u"\\Program Files\\Zorpa");
    if (dir) fs::create_directories(*dir, ec);
    auto exe = onDevice(root, u"\\Program Files\\Zorpa\\zorpa.exe");
    auto wav = onDevice(root, u"\\Program Files\\Zorpa\\zorpa.wav");
    auto help = onDevice(root, u"\\Windows\\zorpa.htc");
    if (!dir || !exe || !wav || !help) {
        std::fprintf(stderr, "zorpa-setup: the device at %s has no usable file system\n", o.root.c_str());
        return 1;
    }
    const fs::path bin = selfDir();
    if (!copyInto(bin / "zorpa", *exe, true, error) || !copyInto(bin / "zorpa.wav", *wav, false, error) ||
        !copyInto(bin / "zorpa.htc", *help, false, error) ||
        !ce::registry::setString(root, kKey, u"InstallDir", kInstallDir, error)) {
        std::fprintf(stderr, "zorpa-setup: %s\n", error.c_str());
        return 1;
    }
    if (o.desktopEntry && !writeDesktopEntry(error)) std::fprintf(stderr, "zorpa-setup: %s\n", error.c_str());
    std::printf("Zorpa! installed in %s (\\Program Files\\Zorpa)\n", o.root.c_str());
    return 0;
}

int uninstall(const Options& o) {
    ce::DeviceRoot root(o.root);
    if (!root.exists()) {
        std::fprintf(stderr, "zorpa-setup: no device at %s\n", o.root.c_str());
        return 1;
    }
    std::error_code ec;
    for (std::u16string_view path : {u"\\Program Files\\Zorpa\\zorpa.exe", u"\\Program Files\\Zorpa\\zorpa.wav",
                                     u"\\Windows\\zorpa.htc"}) {
        if (auto p = ce::hostPathFor(root, path, true)) fs::remove(*p, ec);
    }
    if (o.purge) {
        for (std::u16string_view path : {u"\\Program Files\\Zorpa\\zorpa.dat", u"\\Program Files\\Zorpa\\zorpa.new",
                                         u"\\Program Files\\Zorpa\\zorpa.old"}) {
            if (auto p = ce::hostPathFor(root, path, true)) fs::remove(*p, ec);
        }
    }
    if (auto dir = ce::hostPathFor(root, u"\\Program Files\\Zorpa", true)) {
        if (fs::is_empty(*dir, ec)) fs::remove(*dir, ec);
    }
    std::string error;
    bool ok = ce::registry::update(root, [](ce::registry::Data& data) { return data.remove(kKey); }, error);
    if (!ok && !error.empty()) std::fprintf(stderr, "zorpa-setup: registry: %s\n", error.c_str());
    if (o.desktopEntry) {
        fs::path entry = desktopEntryPath();
        if (!entry.empty()) fs::remove(entry, ec);
    }
    std::printf("Zorpa! removed from %s%s\n", o.root.c_str(), o.purge ? "" : " (the notes in zorpa.dat are kept)");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    o.root = ce::DeviceRoot::defaultPath();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) o.root = argv[++i];
        else if (a == "--remove") o.remove = true;
        else if (a == "--purge") o.purge = true;
        else if (a == "--no-desktop-entry") o.desktopEntry = false;
        else return usage();
    }
    if (o.purge && !o.remove) return usage();
    return o.remove ? uninstall(o) : install(o);
}
