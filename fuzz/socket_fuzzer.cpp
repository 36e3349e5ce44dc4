// The run-time socket protocol from both ends as untrusted input. The first byte picks the side:
// - even: the bytes are what a client sends to a program; they reach the program's own socket and are
//   served by its event loop (read in pieces, parsed, answered) exactly as from `cedevice`. Window
//   messages (`send`/`post`) reach a window and one of each of the device's controls; "@N" in place of a
//   window handle names the N-th of them, so the mutations reach the controls' own code;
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
#include <iterator>
#include <string>
#include <thread>

#include "common/socket_line.h"
#include "fuzz_device.h"
#include "kernel/event_loop.h"
#include "system/device_root.h"
#include "system/process.h"
#include "commctrl.h"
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

// The windows a message may name by "@N": the top-level window first, then one control of each class.
struct Target {
    const char16_t* cls;
    DWORD style;
};
constexpr Target kTargets[] = {
    {u"FUZZ", 0},   // hidden: a message that paints still paints, but not every change of every control
    {u"EDIT", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL},
    {u"EDIT", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL},
    {u"LISTBOX", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | WS_VSCROLL},
    {u"COMBOBOX", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL},
    {u"BUTTON", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX},
    {u"BUTTON", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON},
    {u"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT},
    {TRACKBAR_CLASSW, WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS},
    {MONTHCAL_CLASSW, WS_CHILD | WS_VISIBLE},
};
constexpr size_t kTargetCount = std::size(kTargets);
HWND targets[kTargetCount];

// Made again whenever a message has closed or destroyed one of them.
void makeTargets() {
    if (targets[0] && IsWindow(targets[0])) {
        bool whole = true;
        for (HWND h : targets) whole = whole && IsWindow(h);
        if (whole) return;
        DestroyWindow(targets[0]);
    }
    targets[0] = CreateWindowExW(0, u"FUZZ", u"Fuzz", kTargets[0].style, 0, 0, 240, 300, nullptr, nullptr, nullptr, nullptr);
    for (size_t i = 1; i < kTargetCount; ++i) {
        targets[i] = CreateWindowExW(0, kTargets[i].cls, u"Text", kTargets[i].style, 4, static_cast<int>(i) * 28, 200, 24,
                                     targets[0], reinterpret_cast<HMENU>(100 + i), nullptr, nullptr);
        if (!targets[i]) fault("cannot make a control to send messages to");
    }
    fuzz::pump();
}

// The program: its socket open, one top-level window and its controls for requests to name.
void setUp() {
    static bool done = false;
    if (!done) {
        done = true;
        fuzz::device();
        if (!ce::kernel::startProgramSocket()) fault("cannot open the program socket");
        // Closed before the event loop's own state goes at exit (handlers run in reverse order).
        std::atexit([] { ce::kernel::stopProgramSocket(); });
        const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_DATE_CLASSES};
        if (!InitCommonControlsEx(&icc)) fault("cannot register the common controls");
        WNDCLASSW wc{};
        wc.lpfnWndProc = plainProc;
        wc.lpszClassName = u"FUZZ";
        RegisterClassW(&wc);
    }
    makeTargets();
}

// "send @N ..." / "post @N ..." become the N-th target's handle; everything else goes as it came.
std::string withTargets(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 64);
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        const size_t stop = end == std::string_view::npos ? bytes.size() : end + 1;
        std::string_view line = bytes.substr(at, stop - at);
        if ((line.substr(0, 6) == "send @" || line.substr(0, 6) == "post @") && line.size() > 6) {
            size_t digits = 6;
            unsigned n = 0;
            while (digits < line.size() && digits < 9 && line[digits] >= '0' && line[digits] <= '9')
                n = n * 10 + static_cast<unsigned>(line[digits++] - '0');
            out.append(line.substr(0, 5));
            out += std::to_string(reinterpret_cast<uintptr_t>(targets[n % kTargetCount]));
            out.append(line.substr(digits));
        } else {
            out.append(line);
        }
        at = stop;
    }
    return out;
}

void asClient(const uint8_t* data, size_t size) {
    const auto& root = ce::Process::get().root();
    const std::string bytes = withTargets({reinterpret_cast<const char*>(data), size});
    int fd = connectTo(root.programSocket(::getpid()));
    // In pieces, so the program sees half lines between its waits.
    const size_t piece = size > 1 ? 1 + data[0] % (size - 1) : 1;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        if (::send(fd, bytes.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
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
