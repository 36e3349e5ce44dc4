// The run-time socket protocol from both ends as untrusted input. The first byte picks the side:
// - even: the bytes are what a client sends to a program; they reach the program's own socket and are
//   served by its event loop (read in pieces, parsed, answered) exactly as from `cedevice`;
// - odd: the bytes are a program's answer, read by the code that asks: `cedevice`'s data requests
//   (windows, screenshot) and FindWindowW's search of other programs.
// Nothing may crash, hang or leak; an answer that is not well formed must be refused.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/socket_line.h"
#include "fuzz_device.h"
#include "kernel/event_loop.h"
#include "system/device_root.h"
#include "system/process.h"
#include "windows.h"

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "socket fuzzer: %s\n", what);
    std::abort();
}

int connectTo(const std::filesystem::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fault("cannot connect");
    return fd;
}

LRESULT CALLBACK plainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// The program: its socket open, one top-level window for requests to name.
void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::device();
    if (!ce::kernel::startProgramSocket()) fault("cannot open the program socket");
    // Closed before the event loop's own state goes at exit (handlers run in reverse order).
    std::atexit([] { ce::kernel::stopProgramSocket(); });
    WNDCLASSW wc{};
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = u"FUZZ";
    RegisterClassW(&wc);
    CreateWindowExW(0, u"FUZZ", u"Fuzz", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    fuzz::pump();
}

void asClient(const uint8_t* data, size_t size) {
    const auto& root = ce::Process::get().root();
    // Cross-process window messages are left out: their parameters are judged by the message marshalling.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        std::string_view line(bytes.data() + at, (end == std::string::npos ? bytes.size() : end) - at);
        if (line.substr(0, 4) == "send" || line.substr(0, 4) == "post") return;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    int fd = connectTo(root.programSocket(::getpid()));
    // In pieces, so the program sees half lines between its waits.
    const size_t piece = size > 1 ? 1 + data[0] % (size - 1) : 1;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        if (::send(fd, data + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
        ce::kernel::pollEvents(0);
    }
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buf[65536];
    for (int round = 0; round < 50; ++round) {
        ce::kernel::pollEvents(0);
        fuzz::pump();
        ce::kernel::noteIdle(true);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) continue;
        ssize_t got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (got <= 0) break;
        answer.append(buf, static_cast<size_t>(got));
    }
    ::close(fd);
    ce::kernel::pollEvents(0);   // the program lets the client go
}

void asProgram(const uint8_t* data, size_t size) {
    const auto& root = ce::Process::get().root();
    // Another "program" of the device: answers one request with the input.
    const std::filesystem::path path = root.programSocket(1);
    ce::ipc::Listener listener(path);
    if (!listener.ok()) fault("cannot listen");
    const std::string answer(reinterpret_cast<const char*>(data), size);
    std::thread peer([&] {
        pollfd p{listener.fd(), POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return;
        int c = listener.accept();
        if (c < 0) return;
        std::string line;
        // Blocking again for the answer: the asking side reads as it likes.
        ::fcntl(c, F_SETFL, 0);
        ce::ipc::readLine(c, line, 5000);
        ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(c);
    });
    if (size > 0 && (data[0] & 2)) {
        std::string got, error;
        const bool ok = ce::ipc::requestData(path, "windows", got, error, 5000);
        uint64_t declared = 0;
        const size_t nl = answer.find('\n');
        if (ok && (nl == std::string::npos || !ce::ipc::parseDataHeader(answer.substr(0, nl), declared, UINT64_MAX) ||
                   declared != got.size() || answer.compare(nl + 1, got.size(), got) != 0))
            fault("a malformed data answer was taken");
    } else {
        HWND h = FindWindowW(u"NOSUCHCLASS", nullptr);
        (void)h;
    }
    peer.join();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 100000) return 0;
    setUp();
    if (data[0] & 1) asProgram(data + 1, size - 1);
    else asClient(data + 1, size - 1);
    return 0;
}
