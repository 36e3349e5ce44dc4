// zorpa-setup [--root DIR] [--remove [--purge]] [--no-desktop-entry] | --start
//
// Puts the program onto a device: "\Program Files\Zorpa\zorpa.exe" with its alarm sound "zorpa.wav"
// beside it, the help file into "\Windows", the registry key with "InstallDir", and a menu entry of
// the device's own that starts the program on it. --remove takes them away again, and ends the device's
// timed-start service and its login start; the user's notes (zorpa.dat) stay unless --purge is given.
// --start, the application menu's command, makes the device and installs the program where that has not
// been done (or the copy there is older), then starts it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/nearest_word.h"
#include "registry/registry.h"
#include "system/device_paths.h"
#include "system/device_root.h"
#include "timed/timed_service.h"

namespace fs = std::filesystem;

namespace {

// The program's own key: install writes "InstallDir" into it, upToDate reads that back, and
// uninstall removes the key.
constexpr char16_t kKey[] = u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Velmont Zorpa!";
// install writes this text and upToDate compares with it exactly, so both have to use the one
// constant; otherwise every --start would install again.
constexpr char16_t kInstallDir[] = u"\\Program Files\\Zorpa";

// main refuses `purge` without `remove`, and `start` together with `remove`, so the functions
// below need not check for them.
struct Options {
    fs::path root;
    bool remove = false;
    bool purge = false;
    bool desktopEntry = true;
    bool start = false;
};

constexpr const char* kUsage = "usage: zorpa-setup [--root DIR] [--remove [--purge]] [--no-desktop-entry] | --start\n";
// Used only to suggest a near match for a mistyped option. A new option has to be added here as
// well as to the loop in main.
constexpr std::string_view kOptions[] = {"--root", "--remove", "--purge", "--no-desktop-entry", "--start", "--help"};

// Returns the exit status for a wrong command line, so callers can end with `return usage()`.
// help() prints to standard output and returns 0 instead, as it was asked for.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs("\n"
               "Installs Zorpa! onto a device: \"\\Program Files\\Zorpa\\zorpa.exe\" with its alarm sound, the help\n"
               "file in \"\\Windows\" and its registry key; and \"Zorpa!\" into the application menu.\n\n"
               "  --root DIR          the device (default $CEDEVICE_ROOT, else ~/.local/share/zorpa/device);\n"
               "                      it is made when there is none\n"
               "  --remove            take the program off the device; its notes (zorpa.dat) stay\n"
               "  --purge             with --remove, delete the notes too\n"
               "  --no-desktop-entry  leave the application menu alone\n"
               "  --start             make the device and install the program if that is not done yet,\n"
               "                      then start it (what \"Zorpa!\" in the application menu runs)\n",
               stdout);
    return 0;
}

int unknownOption(const std::string& option) {
    // An empty answer means that no known option is close enough, and then no suggestion is
    // printed.
    std::string near = ce::nearestWord(option, std::vector<std::string_view>(std::begin(kOptions), std::end(kOptions)));
    std::fprintf(stderr, "zorpa-setup: unknown option '%s'", option.c_str());
    if (!near.empty()) std::fprintf(stderr, " (did you mean '%s'?)", near.c_str());
    std::fprintf(stderr, "\n");
    return usage();
}

// The link names the running executable itself, so the packaged files are found whatever the
// current folder is and however the command was started. The current folder is only the fallback
// when the link can't be read.
fs::path selfDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// The program and its files: beside this command in the build, or where an installation puts them.
fs::path packaged(const char* name) {
    const fs::path bin = selfDir();
    std::error_code ec;
    // The first folder holding the file wins, so a build's own files come before installed ones.
    for (const fs::path& dir : {bin, bin / ZORPA_PROGRAM_DIR, bin / ZORPA_DATA_DIR}) {
        if (fs::is_regular_file(dir / name, ec)) return (dir / name).lexically_normal();
    }
    // Found nowhere: the path beside the command is returned all the same, so that copyInto can
    // name it in its message.
    return bin / name;
}

// The largest icon, for desktop entries of a build that is not installed under the icon theme.
fs::path iconFile() {
    // An empty result means there is no such icon, and writeDesktopEntry then leaves out the Icon
    // line.
    fs::path icon = (selfDir() / ZORPA_ICON_FROM_BIN).lexically_normal();
    std::error_code ec;
    return fs::is_regular_file(icon, ec) ? icon : fs::path();
}

std::optional<fs::path> onDevice(const ce::DeviceRoot& root, std::u16string_view path) {
    return ce::hostPathFor(root, path, false);
}

// Replaces `to` in one step or leaves it as it was. Each step runs only while `ec` is clear, so
// the first failure skips the rest and is the one reported.
bool copyInto(const fs::path& from, const fs::path& to, bool executable, std::string& error) {
    std::error_code ec;
    if (!fs::exists(from, ec)) {
        error = from.string() + " is missing (build the program first)";
        return false;
    }
    // Beside the target first, then renamed over it, so a running copy keeps its file.
    fs::path part = to;
    // Appends to the whole name: "zorpa.exe" is prepared as "zorpa.exe.part". Being in the same
    // folder it is on the same file system, which the rename needs.
    part += ".part";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    // Done before the rename, so the program never stands under its final name without permission
    // to run.
    if (!ec && executable)
        fs::permissions(part, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
    if (!ec) fs::rename(part, to, ec);
    if (ec) {
        // The message is put together before the clean-up, because fs::remove overwrites `ec`.
        error = "cannot write " + to.string() + ": " + ec.message();
        fs::remove(part, ec);
        return false;
    }
    return true;
}

fs::path applicationsDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // The XDG rules have relative paths ignored, so only an absolute XDG_DATA_HOME counts. With no
    // HOME either, the result is empty and callers must test for that.
    if (data && *data == '/') return fs::path(data) / "applications";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/applications";
    return {};
}

// One menu entry per device, named by its root as its login service is ("zorpa-TAG.desktop").
fs::path desktopEntryPath(const ce::DeviceRoot& root) {
    const fs::path dir = applicationsDir();
    // An empty folder is passed on as an empty path; joining it with the file name would give a
    // path in the current folder. The tag in the name keeps the entries of several devices apart.
    return dir.empty() ? dir : dir / ("zorpa-" + ce::timed::rootTag(root) + ".desktop");
}

// Also the mark by which removeSharedEntry knows an entry of this program: with other words here,
// older entries would no longer be recognised.
constexpr char kEntryComment[] = "Comment=Pocket reminder notes on the handheld device\n";

// Earlier versions wrote one "zorpa.desktop" for every device, starting the default one: the entry of
// the device being installed takes its place.
void removeSharedEntry() {
    const fs::path shared = applicationsDir() / "zorpa.desktop";
    const auto text = ce::readWholeFile(shared);
    std::error_code ec;
    // Both texts have to be present, so a "zorpa.desktop" that something else put there is left
    // alone.
    if (text && text->find(kEntryComment) != std::string::npos &&
        text->find(" run \"/Program Files/Zorpa/zorpa.exe\"\n") != std::string::npos)
        fs::remove(shared, ec);
}

bool writeDesktopEntry(const ce::DeviceRoot& root, std::string& error) {
    fs::path path = desktopEntryPath(root);
    if (path.empty()) {
        error = "no HOME to put the desktop entry in";
        return false;
    }
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // Both paths are made absolute and normalised before they are compared, so a default device
    // given as a relative path is still recognised as the default.
    const std::string dir = fs::absolute(root.dir(), ec).lexically_normal().string();
    const bool isDefault = dir == fs::absolute(ce::DeviceRoot::defaultPath(), ec).lexically_normal().string();
    const std::string cedevice = (selfDir() / "cedevice").string();
    // A desktop entry is read line by line: a line break in a path would end the Exec value and
    // turn the rest into a line of its own. Quoting does not help against that, so such a path is
    // refused before anything is written.
    for (char c : cedevice + dir) {
        if (c == '\n' || c == '\r') {
            error = "a path with a line break cannot go into a desktop entry";
            return false;
        }
    }
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Zorpa!";
    // Tells the menu entries apart: a device in "/srv/dev2" that is not the default shows as
    // "Zorpa! (dev2)".
    if (!isDefault) text += " (" + fs::path(dir).filename().string() + ")";
    text += "\n";
    text += kEntryComment;
    text += "Exec=" + ce::timed::desktopWord(cedevice) + " --root " + ce::timed::desktopWord(dir) +
            " run \"/Program Files/Zorpa/zorpa.exe\"\n"
            "Terminal=false\n"
            "Categories=Utility;\n";
    if (fs::path icon = iconFile(); !icon.empty()) text += "Icon=" + icon.string() + "\n";
    // The shared entry is removed only once this write has succeeded, so a failure does not leave
    // the menu without an entry.
    if (!ce::writeFileAtomically(path, text)) {
        error = "cannot write " + path.string();
        return false;
    }
    removeSharedEntry();
    return true;
}

// Makes the device if needed, then the folder, the files and the registry key, and stops at the
// first of these that fails. It can be run again over an existing installation, since copyInto
// replaces what is there.
int install(const Options& o) {
    ce::DeviceRoot root(o.root);
    std::string error;
    if (!root.create(error)) {
        std::fprintf(stderr, "zorpa-setup: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    auto dir = onDevice(root, u"\\Program Files\\Zorpa");
    // Nobody but the user may change the folder the program runs from.
    if (dir && fs::create_directories(*dir, ec))
        fs::permissions(*dir, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove, ec);
    auto exe = onDevice(root, u"\\Program Files\\Zorpa\\zorpa.exe");
    auto wav = onDevice(root, u"\\Program Files\\Zorpa\\zorpa.wav");
    auto help = onDevice(root, u"\\Windows\\zorpa.htc");
    if (!dir || !exe || !wav || !help) {
        std::fprintf(stderr, "zorpa-setup: the device at %s has no usable file system\n", o.root.c_str());
        return 1;
    }
    // The chain stops at its first failure with the reason in `error`. "InstallDir" comes last, so
    // it is written only when all three files are in place.
    if (!copyInto(packaged("zorpa"), *exe, true, error) || !copyInto(packaged("zorpa.wav"), *wav, false, error) ||
        !copyInto(packaged("zorpa.htc"), *help, false, error) ||
        !ce::registry::setString(root, kKey, u"InstallDir", kInstallDir, error)) {
        std::fprintf(stderr, "zorpa-setup: %s\n", error.c_str());
        return 1;
    }
    // A missing menu entry is only reported: the program is installed by then, so the exit status
    // stays 0.
    if (o.desktopEntry && !writeDesktopEntry(root, error)) std::fprintf(stderr, "zorpa-setup: %s\n", error.c_str());
    std::printf("Zorpa! installed in %s (\\Program Files\\Zorpa)\n", o.root.c_str());
    return 0;
}

// Takes away as much as it can: after the check for the device, a step that fails does not stop
// the ones after it, and the status is 0.
int uninstall(const Options& o) {
    ce::DeviceRoot root(o.root);
    if (!root.exists()) {
        std::fprintf(stderr, "zorpa-setup: no device at %s\n", o.root.c_str());
        return 1;
    }
    // The device's timed-start service goes first, with its login start: it would only start what is gone.
    if (!ce::timed::stopService(root, 3000))
        std::fprintf(stderr, "zorpa-setup: the timed-start service does not end\n");
    // Shared by the removals below and not looked at, so a file that is already gone does not
    // matter.
    std::error_code ec;
    for (std::u16string_view path : {u"\\Program Files\\Zorpa\\zorpa.exe", u"\\Program Files\\Zorpa\\zorpa.wav",
                                     u"\\Windows\\zorpa.htc"}) {
        if (auto p = ce::hostPathFor(root, path, true)) fs::remove(*p, ec);
    }
    if (o.purge) {
        // The data file can also exist under its other names, so purging takes all three.
        for (std::u16string_view path : {u"\\Program Files\\Zorpa\\zorpa.dat", u"\\Program Files\\Zorpa\\zorpa.new",
                                         u"\\Program Files\\Zorpa\\zorpa.old"}) {
            if (auto p = ce::hostPathFor(root, path, true)) fs::remove(*p, ec);
        }
    }
    if (auto dir = ce::hostPathFor(root, u"\\Program Files\\Zorpa", true)) {
        // The folder goes only when nothing is left in it. Without --purge a kept zorpa.dat holds
        // it in place, as does any other file the user put there.
        if (fs::is_empty(*dir, ec)) fs::remove(*dir, ec);
    }
    std::string error;
    // A false result with an empty `error` is passed over without a message.
    bool ok = ce::registry::update(root, [](ce::registry::Data& data) { return data.remove(kKey); }, error);
    if (!ok && !error.empty()) std::fprintf(stderr, "zorpa-setup: registry: %s\n", error.c_str());
    // With --no-desktop-entry the menu is left alone here too, so an existing entry stays.
    if (o.desktopEntry) {
        fs::path entry = desktopEntryPath(root);
        if (!entry.empty()) fs::remove(entry, ec);
    }
    std::string report;
    if (!ce::timed::uninstallService(root, report, error)) std::fprintf(stderr, "zorpa-setup: %s\n", error.c_str());
    std::printf("Zorpa! removed from %s%s\n", o.root.c_str(), o.purge ? "" : " (the notes in zorpa.dat are kept)");
    return 0;
}

// Compares the contents byte by byte. A file that can't be opened counts as different, which makes
// upToDate ask for an install.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    // Both ends are given, so files of different length are unequal even when one is the beginning
    // of the other.
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Whether the device holds this installation's program and files as they are now.
bool upToDate(const Options& o) {
    ce::DeviceRoot root(o.root);
    if (!root.exists()) return false;
    const std::pair<const char*, std::u16string_view> files[] = {{"zorpa", u"\\Program Files\\Zorpa\\zorpa.exe"},
                                                                 {"zorpa.wav", u"\\Program Files\\Zorpa\\zorpa.wav"},
                                                                 {"zorpa.htc", u"\\Windows\\zorpa.htc"}};
    // Contents decide, not dates or versions: any difference, older or newer, leads to a new copy.
    // A missing packaged file also counts as out of date, and install then reports it.
    for (const auto& [name, devicePath] : files) {
        auto onDeviceFile = ce::hostPathFor(root, devicePath, true);
        if (!onDeviceFile || !sameFile(packaged(name), *onDeviceFile)) return false;
    }
    std::u16string dir;
    std::string error;
    return ce::registry::getString(root, kKey, u"InstallDir", dir, error) && dir == kInstallDir;
}

// Takes the options by value, so the change below stays in here. On success it does not return, as
// the started program takes over this process.
int start(Options o) {
    o.desktopEntry = false;   // the application menu has its entry already
    if (!upToDate(o)) {
        // A failed install ends here with its own status, and nothing is started.
        if (int failed = install(o)) return failed;
    }
    const std::string cedevice = (selfDir() / "cedevice").string();
    const std::string root = fs::absolute(o.root).string();
    std::vector<std::string> args = {cedevice, "--root", root, "run", "\\Program Files\\Zorpa\\zorpa.exe"};
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, so `args` must be complete before this loop
    // and must not change until execv.
    for (auto& a : args) argv.push_back(a.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    // execv discards whatever is still buffered, so without the flush install's message could be
    // lost when the output is a pipe or a file.
    std::fflush(stdout);
    ::execv(cedevice.c_str(), argv.data());
    // Reached only when execv fails, with errno still giving the reason.
    std::perror(("zorpa-setup: cannot start " + cedevice).c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Set before the loop so that --root replaces it; when --root is given more than once, the
    // last one counts.
    o.root = ce::DeviceRoot::defaultPath();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the folder, whatever it looks like. As the last argument
        // --root has no value, fails this test and reaches the message further down.
        if (a == "--root" && i + 1 < argc) o.root = argv[++i];
        else if (a == "--remove") o.remove = true;
        else if (a == "--purge") o.purge = true;
        else if (a == "--no-desktop-entry") o.desktopEntry = false;
        else if (a == "--start") o.start = true;
        else if (a == "--help" || a == "-h") return help();
        else if (a == "--root") {
            std::fprintf(stderr, "zorpa-setup: --root needs the device's folder\n");
            return usage();
        } else return unknownOption(a);
    }
    // --purge deletes the notes, so it is refused unless --remove is given with it. Checked after
    // the loop, so the order of the options does not matter.
    if ((o.purge && !o.remove) || (o.start && o.remove)) return usage();
    if (o.start) return start(o);
    return o.remove ? uninstall(o) : install(o);
}
