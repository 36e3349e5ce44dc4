// Starting the timed-start service at login: a systemd user unit and XDG autostart entries (one records
// the session, one starts the service). The entries are for desktops without a systemd user session:
// under one, systemd's autostart generator (and GNOME) skip them, so the unit alone starts the service.
// Should both start all the same, the second service finds the first holding the device and ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <system_error>

#include "timed_service.h"

namespace ce::timed {
namespace {

std::filesystem::path configHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".config";
}

std::string tagOf(const std::string& absoluteRoot) {
    uint64_t h = 1469598103934665603ULL;   // FNV-1a
    for (unsigned char c : absoluteRoot) h = (h ^ c) * 1099511628211ULL;
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(h ^ (h >> 32)));
    return tag;
}

// The files of one device root: their names carry a short hash of the root, so two devices never
// replace each other's.
struct LoginFiles {
    std::filesystem::path unit, wantsLink, serviceEntry, sessionEntry;

    explicit LoginFiles(const std::string& absoluteRoot) {
        const std::string tag = tagOf(absoluteRoot);
        const std::string unitName = std::string("cedevice-timed-") + tag + ".service";
        const auto units = configHome() / "systemd" / "user";
        unit = units / unitName;
        wantsLink = units / "graphical-session.target.wants" / unitName;
        serviceEntry = configHome() / "autostart" / (std::string("cedevice-timed-") + tag + ".desktop");
        sessionEntry = configHome() / "autostart" / (std::string("cedevice-session-") + tag + ".desktop");
    }
};

std::string absoluteRoot(const DeviceRoot& root) {
    std::error_code ec;
    return std::filesystem::absolute(root.dir(), ec).lexically_normal().string();
}

// A value systemd expands specifiers in, as plain text: % doubled. Quoted, so a trailing backslash of
// the path cannot continue the line.
std::string systemdText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// One word of a systemd command line: double quotes, with \ and " escaped and % doubled.
std::string systemdWord(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '%') out += '%';
        if (c == '$') out += '$';   // "$$" is a literal dollar
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string desktopWord(const std::string& s) {
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

namespace {

bool removeFile(const std::filesystem::path& p, std::string& report) {
    std::error_code ec;
    bool removed = std::filesystem::remove(p, ec);
    if (removed) report += "removed " + p.string() + "\n";
    return !ec;
}

// Earlier versions installed one unit for whichever root came last, wanted by default.target: started
// at login before the desktop exists. It is replaced when it names this root; another root's is left.
void removeEarlierInstall(const std::string& dir, std::string& report) {
    const auto units = configHome() / "systemd" / "user";
    const auto unit = units / "cedevice-timed.service";
    const auto entry = configHome() / "autostart" / "cedevice-timed.desktop";
    auto names = [](const std::filesystem::path& file, const std::string& rootWord) {
        std::ifstream in(file, std::ios::binary);
        std::string text(4096, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        return text.find(" --root " + rootWord + " service\n") != std::string::npos;
    };
    if (names(unit, systemdWord(dir))) {
        removeFile(units / "default.target.wants" / "cedevice-timed.service", report);
        removeFile(unit, report);
    }
    if (names(entry, desktopWord(dir))) removeFile(entry, report);
}

}  // namespace

std::string rootTag(const DeviceRoot& root) { return tagOf(absoluteRoot(root)); }

bool installService(const DeviceRoot& root, const std::filesystem::path& cedeviceExe, std::string& report,
                    std::string& error) {
    std::error_code ec;
    const std::string exe = std::filesystem::absolute(cedeviceExe, ec).string();
    const std::string dir = absoluteRoot(root);
    for (char c : exe + dir) {
        if (c == '\n' || c == '\r') {
            error = "paths with line breaks cannot go into a service file";
            return false;
        }
    }
    const LoginFiles files(dir);
    removeEarlierInstall(dir, report);

    // Bound to the graphical session: started when it is (with its environment), stopped when it ends.
    // Before the service, the session it starts in is recorded for the programs it starts later.
    const std::string command = systemdWord(exe) + " --root " + systemdWord(dir);
    const std::string unit = "[Unit]\n"
                             "Description=Timed starts of the handheld device at " + systemdText(dir) + "\n"
                             "PartOf=graphical-session.target\n"
                             "After=graphical-session.target\n"
                             "\n"
                             "[Service]\n"
                             "Type=simple\n"
                             "ExecStartPre=-" + command + " session\n"
                             "ExecStart=" + command + " service\n"
                             "Restart=on-failure\n"
                             "RestartPreventExitStatus=" + std::to_string(kAlreadyRunning) + "\n"
                             "\n"
                             "[Install]\n"
                             "WantedBy=graphical-session.target\n";
    auto desktopEntry = [&](const char* name, const char* comment, const char* verb) {
        return std::string("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=") + name + "\n"
               "Comment=" + comment + "\n"
               "Exec=" + desktopWord(exe) + " --root " + desktopWord(dir) + " " + verb + "\n"
               "NoDisplay=true\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n"
               "X-systemd-skip=true\n"
               "X-GNOME-HiddenUnderSystemd=true\n";
    };
    const std::string serviceEntry = desktopEntry("Handheld device timed starts",
                                                  "Starts the device's programs at their scheduled moments", "service");
    const std::string sessionEntry = desktopEntry("Handheld device session",
                                                  "Tells the device which desktop its programs show themselves on",
                                                  "session");

    std::filesystem::create_directories(files.wantsLink.parent_path(), ec);
    std::filesystem::create_directories(files.serviceEntry.parent_path(), ec);
    if (!writeFileAtomically(files.unit, unit)) {
        error = "cannot write " + files.unit.string();
        return false;
    }
    report += "wrote " + files.unit.string() + "\n";
    // What `systemctl --user enable` does, so no running systemd is needed to install.
    std::filesystem::remove(files.wantsLink, ec);
    std::filesystem::create_symlink(files.unit, files.wantsLink, ec);
    if (ec) {
        error = "cannot enable the unit: " + ec.message();
        return false;
    }
    report += "enabled " + files.wantsLink.string() + "\n";
    for (const auto& [path, text] : {std::pair{files.sessionEntry, sessionEntry}, std::pair{files.serviceEntry, serviceEntry}}) {
        if (!writeFileAtomically(path, text)) {
            error = "cannot write " + path.string();
            return false;
        }
        report += "wrote " + path.string() + "\n";
    }
    return true;
}

bool uninstallService(const DeviceRoot& root, std::string& report, std::string& error) {
    const LoginFiles files(absoluteRoot(root));
    bool ok = removeFile(files.wantsLink, report) && removeFile(files.unit, report) &&
              removeFile(files.sessionEntry, report) && removeFile(files.serviceEntry, report);
    if (!ok) error = "cannot remove the service files";
    else if (report.empty()) report = "nothing was installed\n";
    return ok;
}

}  // namespace ce::timed
