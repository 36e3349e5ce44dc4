/*
 * Serves a program's request to show a help page: parses a "file:NAME#anchor" command line, finds
 * NAME in the device's \Windows folder, and opens it with xdg-open or, when headless or without
 * that command, logs its path from a child process. The opening call reports both a failure kind
 * and a message, while the lookup call stops at the host path. Both share one parser, so they
 * accept the same names.
 */
#include "help_viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "common/utf.h"
#include "system/device_paths.h"

namespace ce::help {
namespace {

struct Request {
    std::u16string name;     // plain file name in "\Windows"
    std::string anchor;      // after '#', without it
};

// " FILE:app.htm#Top " gives the name "app.htm" and the anchor "Top". The anchor is stored before
// the name is checked, so `out` is meaningful only when the result is true.
bool parse(std::u16string_view commandLine, Request& out) {
    while (!commandLine.empty() && commandLine.front() == u' ') commandLine.remove_prefix(1);
    while (!commandLine.empty() && commandLine.back() == u' ') commandLine.remove_suffix(1);
    constexpr std::u16string_view scheme = u"file:";
    // The size test also refuses a bare "file:" with no name after it.
    if (commandLine.size() <= scheme.size() || !equalsNoCase(commandLine.substr(0, scheme.size()), scheme))
        return false;
    std::u16string_view rest = commandLine.substr(scheme.size());
    size_t hash = rest.find(u'#');
    std::u16string_view name = rest.substr(0, hash);
    if (hash != std::u16string_view::npos) out.anchor = toUtf8(rest.substr(hash + 1));
    // Only a file of "\Windows" itself: nothing that names another folder or leaves this one.
    if (name.empty() || name == u"." || name == u"..") return false;
    bool plain = std::none_of(name.begin(), name.end(), [](char16_t c) {
        return c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
               c == u'<' || c == u'>' || c == u'|';
    });
    if (!plain) return false;
    out.name = name;
    return true;
}

// The extension includes its dot, so `ext` must be given with one.
bool hasExtension(const std::filesystem::path& p, std::u16string_view ext) {
    return equalsNoCase(toUtf16(p.extension().string()), ext);
}

std::string fileUrl(const std::filesystem::path& p, const std::string& anchor) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Works on bytes, so a character outside ASCII becomes several escapes: C3 A9 turns into
    // "%C3%A9". They must be unsigned, as a negative char would index outside `hex`. A space,
    // 0x20, gives digits 2 and 0.
    for (unsigned char c : p.string()) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '-' || c == '_' || c == '.' || c == '~';
        if (keep) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    if (!anchor.empty()) {
        url += '#';
        for (unsigned char c : anchor) {
            // More punctuation stays as it is than in the path, but a percent sign becomes "%25"
            // so that it is not read as the start of an escape.
            if (c < 0x21 || c == '"' || c == '%' || c >= 0x7f) {
                url += '%';
                url += hex[c >> 4];
                url += hex[c & 15];
            } else {
                url += static_cast<char>(c);
            }
        }
    }
    return url;
}

// Appends `line` to the help log from a process of its own, as a viewer would run beside the program.
std::shared_ptr<spawn::Child> logOpening(const DeviceRoot& root, const std::string& line, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(root.runDir(), ec);
    const std::string logPath = (root.runDir() / "help.log").string();
    // Both strings are built before the fork because allocating memory in the child is not
    // async-signal-safe.
    const std::string data = line + "\n";
    pid_t pid = ::fork();
    if (pid < 0) {
        error = "cannot start the help viewer";
        return nullptr;
    }
    if (pid == 0) {
        // Only async-signal-safe calls here: the parent may have other threads.
        int fd = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) ::_exit(1);
        // One write with O_APPEND keeps concurrent openings on lines of their own.
        ssize_t n = ::write(fd, data.data(), data.size());
        ::close(fd);
        ::_exit(n == static_cast<ssize_t>(data.size()) ? 0 : 1);
    }
    // The parent gets the child at once, so a log that could not be written shows only in the exit
    // status 1.
    return spawn::adopt(pid);
}

}  // namespace

bool isViewer(std::u16string_view application) {
    std::u16string app(application);
    // With slashes unified, "/Windows/peghelp.exe" matches the list below too.
    std::replace(app.begin(), app.end(), u'/', u'\\');
    for (std::u16string_view name : {u"peghelp", u"peghelp.exe", u"\\windows\\peghelp", u"\\windows\\peghelp.exe"})
        if (equalsNoCase(app, name)) return true;
    return false;
}

std::string helpFileFor(const DeviceRoot& root, std::u16string_view commandLine) {
    Request req;
    if (!parse(commandLine, req)) return {};
    auto host = hostPathFor(root, u"\\Windows\\" + req.name, true);
    return host ? host->string() : std::string{};
}

std::shared_ptr<spawn::Child> open(const DeviceRoot& root, std::u16string_view commandLine, bool headless,
                                   Failure& failure, std::string& error) {
    failure = Failure::None;
    Request req;
    if (!parse(commandLine, req)) {
        failure = Failure::BadCommandLine;
        error = "the help viewer takes \"file:NAME\" with NAME a file of \\Windows";
        return nullptr;
    }
    auto host = hostPathFor(root, u"\\Windows\\" + req.name, true);
    std::error_code ec;
    // `host` is tested first because it is dereferenced next. A folder with the requested name
    // counts as not found.
    if (!host || !std::filesystem::is_regular_file(*host, ec)) {
        failure = Failure::NotFound;
        error = "no help file \\Windows\\" + toUtf8(req.name);
        return nullptr;
    }

    std::shared_ptr<spawn::Child> child;
    if (headless || !spawn::inPath("xdg-open")) {
        child = logOpening(root, host->string(), error);
    } else {
        // Browsers pick the viewer by extension: a .htc help file is shown from an .html copy.
        std::filesystem::path target = *host;
        if (!hasExtension(target, u".htm") && !hasExtension(target, u".html")) {
            std::filesystem::path dir = root.runDir() / "help";
            std::filesystem::create_directories(dir, ec);
            // guide.htc becomes run/help/guide.html, and the copy is overwritten on each opening,
            // so changes to the original show up.
            target = dir / (host->stem().string() + ".html");
            std::filesystem::copy_file(*host, target, std::filesystem::copy_options::overwrite_existing, ec);
            // Also covers a help folder that could not be created, since the copy into it then
            // fails.
            if (ec) {
                failure = Failure::CannotStart;
                error = "cannot prepare " + target.string() + ": " + ec.message();
                return nullptr;
            }
        }
        child = spawn::startHelper("xdg-open", {fileUrl(target, req.anchor)}, error);
    }
    // Both ways of starting return null on failure and are given `error` to fill, so the kind is
    // set once here.
    if (!child) failure = Failure::CannotStart;
    return child;
}

}  // namespace ce::help
