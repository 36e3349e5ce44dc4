// Starting the timed-start service at login: a systemd user unit and an XDG autostart entry.
// Both may be present; the second service to start finds the first holding the device and ends.
#include <cstdlib>
#include <system_error>

#include "timed_service.h"

namespace ce::timed {
namespace {

// Turns the paths of a device and its executable into service files under the user's configuration
// folder, and takes them away again. installService builds both texts first, quoting each path by
// the rules of its format, then writes the unit, links it, and writes the autostart entry,
// stopping at the first failure. uninstallService uses the same path helpers, so it finds those
// files only while XDG_CONFIG_HOME and HOME still lead to the same folder.
constexpr const char* kUnitName = "cedevice-timed.service";
constexpr const char* kDesktopName = "cedevice-timed.desktop";

// A relative XDG_CONFIG_HOME is ignored, as it would depend on the current directory. If HOME is
// unset or empty as well, the result is /.config.
std::filesystem::path configHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".config";
}

std::filesystem::path unitDir() { return configHome() / "systemd" / "user"; }
std::filesystem::path unitFile() { return unitDir() / kUnitName; }
// The folder name has to match WantedBy in the unit text: a link in this folder is what makes that
// target pull the unit in.
std::filesystem::path wantsLink() { return unitDir() / "default.target.wants" / kUnitName; }
std::filesystem::path desktopFile() { return configHome() / "autostart" / kDesktopName; }

// One word of a systemd command line: double quotes, with \ and " escaped and % doubled.
std::string systemdWord(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // The extra character goes out before the original one, so a folder `50%$a` becomes
        // `"50%%$$a"`.
        if (c == '\\' || c == '"') out += '\\';
        if (c == '%') out += '%';
        if (c == '$') out += '$';   // "$$" is a literal dollar
        out += c;
    }
    return out + "\"";
}

// One word of a desktop entry's Exec key: double quotes with `"`, `` ` ``, `$` and `\` escaped, then
// the string-level escaping of backslashes, and % doubled.
std::string desktopWord(const std::string& s) {
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    // The second pass works on the already quoted text, so its backslashes double too: `$` became
    // `\$` above and leaves here as `\\$`, and a single backslash ends up as four.
    for (char c : quoted) {
        if (c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

// A file that does not exist counts as success, since remove then returns false with ec clear;
// only a real failure gives false.
bool removeFile(const std::filesystem::path& p, std::string& report) {
    std::error_code ec;
    bool removed = std::filesystem::remove(p, ec);
    if (removed) report += "removed " + p.string() + "\n";
    return !ec;
}

}  // namespace

bool installService(const DeviceRoot& root, const std::filesystem::path& cedeviceExe, std::string& report,
                    std::string& error) {
    std::error_code ec;
    const std::string exe = std::filesystem::absolute(cedeviceExe, ec).string();
    const std::string dir = std::filesystem::absolute(root.dir(), ec).lexically_normal().string();
    // A line break would end the key's line and turn the rest of the path into a line of its own.
    // Checked before the first write, so a refusal leaves the disk untouched.
    for (char c : exe + dir) {
        if (c == '\n' || c == '\r') {
            error = "paths with line breaks cannot go into a service file";
            return false;
        }
    }

    const std::string unit = "[Unit]\n"
                             "Description=Timed starts of the handheld device at " + dir + "\n"
                             "\n"
                             "[Service]\n"
                             "Type=simple\n"
                             "ExecStart=" + systemdWord(exe) + " --root " + systemdWord(dir) + " service\n"
                             "Restart=on-failure\n"
                             "\n"
                             "[Install]\n"
                             "WantedBy=default.target\n";
    const std::string desktop = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Handheld device timed starts\n"
                                "Comment=Starts the device's programs at their scheduled moments\n"
                                "Exec=" + desktopWord(exe) + " --root " + desktopWord(dir) + " service\n"
                                "NoDisplay=true\n"
                                "Terminal=false\n"
                                "X-GNOME-Autostart-enabled=true\n";

    // Errors are not looked at here because the writes and the link below fail if their folder is
    // missing. The first call also creates the unit's own folder, the parent of the wants folder.
    std::filesystem::create_directories(wantsLink().parent_path(), ec);
    std::filesystem::create_directories(desktopFile().parent_path(), ec);
    if (!writeFileAtomically(unitFile(), unit)) {
        error = "cannot write " + unitFile().string();
        return false;
    }
    report += "wrote " + unitFile().string() + "\n";
    // What `systemctl --user enable` does, so no running systemd is needed to install.
    std::filesystem::remove(wantsLink(), ec);
    // An existing link would make this fail, hence the removal first. This call sets ec anew, so
    // the test below judges the link alone.
    std::filesystem::create_symlink(unitFile(), wantsLink(), ec);
    if (ec) {
        error = "cannot enable the unit: " + ec.message();
        return false;
    }
    report += "enabled " + wantsLink().string() + "\n";
    if (!writeFileAtomically(desktopFile(), desktop)) {
        error = "cannot write " + desktopFile().string();
        return false;
    }
    report += "wrote " + desktopFile().string() + "\n";
    return true;
}

bool uninstallService(std::string& report, std::string& error) {
    // The link goes before the unit it points to, so no dangling link is left if a later step
    // fails. The chain stops at the first failure, and report still tells what was removed until
    // then. The caller passes an empty report, or the "nothing was installed" text cannot appear.
    bool ok = removeFile(wantsLink(), report) && removeFile(unitFile(), report) && removeFile(desktopFile(), report);
    if (!ok) error = "cannot remove the service files";
    else if (report.empty()) report = "nothing was installed\n";
    return ok;
}

}  // namespace ce::timed
