// What a user sees on the X display, measured from outside with the X server's own pixels: ink from a
// pointer move to its pixels on screen (the device in its SDL host, and Xournal++ beside it when it is
// installed), `cedevice run --sdl` to the first visible device window, and an alarm moment to the alarm
// page on screen with the program closed.
//
//   screen_bench [--short]      needs DISPLAY (scripts/run-bench starts Xvfb); SCREEN_BENCH_STROKES=N
//   screen_bench --dump WxH+X+Y  prints that rectangle of the screen as a PPM image (to see what it reads)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device_session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::monotonicNs;

double msSince(int64_t t0, int64_t t1) { return static_cast<double>(t1 - t0) / 1e6; }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// Pixels of one rectangle of the screen, as the X server holds them.
struct Pixels {
    Rect at;
    std::vector<uint32_t> data;
    bool operator==(const Pixels& o) const = default;
};

size_t differing(const Pixels& a, const Pixels& b) {
    if (a.data.size() != b.data.size()) return a.data.size() + b.data.size();
    size_t n = 0;
    for (size_t i = 0; i < a.data.size(); ++i) n += a.data[i] != b.data[i];
    return n;
}

bool uniform(const Pixels& p) {
    return std::all_of(p.data.begin(), p.data.end(), [&](uint32_t v) { return v == p.data.front(); });
}

int ignoreXError(Display*, XErrorEvent*) { return 0; }

// One connection to the X server: pixels, windows appearing, and the pointer driven with XTest.
class XScreen {
public:
    XScreen() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        XSetErrorHandler(ignoreXError);
        root_ = DefaultRootWindow(display_);
        width_ = DisplayWidth(display_, DefaultScreen(display_));
        height_ = DisplayHeight(display_, DefaultScreen(display_));
        int event, error, major, minor;
        xtest_ = XTestQueryExtension(display_, &event, &error, &major, &minor);
        XSelectInput(display_, root_, SubstructureNotifyMask);
    }
    ~XScreen() {
        if (display_) XCloseDisplay(display_);
    }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool ok() const { return display_ && xtest_; }
    bool hasDisplay() const { return display_ != nullptr; }

    std::optional<Pixels> grab(Rect r) {
        r.x = std::clamp(r.x, 0, width_ - 1);
        r.y = std::clamp(r.y, 0, height_ - 1);
        r.w = std::clamp(r.w, 1, width_ - r.x);
        r.h = std::clamp(r.h, 1, height_ - r.y);
        XImage* image = XGetImage(display_, root_, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
        if (!image) return std::nullopt;
        Pixels p{r, {}};
        p.data.resize(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) p.data[static_cast<size_t>(y) * r.w + x] = static_cast<uint32_t>(XGetPixel(image, x, y));
        XDestroyImage(image);
        return p;
    }

    // Empties the queue of windows mapped so far.
    void forgetMaps() {
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
        }
    }

    // Where the next top-level window at least `minWidth` wide is mapped, within `timeoutMs`. (A program
    // may replace its first window by another at the same place.)
    std::optional<Rect> nextMapped(int timeoutMs, int minWidth) {
        const int64_t deadline = monotonicNs() + static_cast<int64_t>(timeoutMs) * 1'000'000;
        for (;;) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type != MapNotify || e.xmap.event != root_) continue;
                const Rect r = frame(e.xmap.window);
                if (r.w >= minWidth) return r;
            }
            const int64_t left = (deadline - monotonicNs()) / 1'000'000;
            if (left <= 0) return std::nullopt;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left));
        }
    }

    // The topmost shown top-level window at least `minWidth` wide.
    std::optional<Rect> topWindow(int minWidth) {
        Window rootOut, parent, *children = nullptr;
        unsigned count = 0;
        std::optional<Rect> found;
        if (!XQueryTree(display_, root_, &rootOut, &parent, &children, &count)) return found;
        for (unsigned i = count; i-- > 0 && !found;) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable && a.width >= minWidth)
                found = frame(children[i]);
        }
        if (children) XFree(children);
        return found;
    }

    // A window's rectangle on the screen.
    Rect frame(Window w) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, w, &a)) return {};
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display_, w, root_, 0, 0, &x, &y, &child);
        return Rect{x, y, a.width, a.height};
    }

    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XFlush(display_);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
        XFlush(display_);
    }
    void sync() { XSync(display_, False); }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
    int width_ = 0, height_ = 0;
    bool xtest_ = false;
};

// Polls the pixels of `r` until they differ from `before`; the time it took, or nothing after `timeoutMs`.
std::optional<double> untilChanged(XScreen& screen, const Pixels& before, int64_t t0, int timeoutMs) {
    for (;;) {
        auto now = screen.grab(before.at);
        const int64_t t1 = monotonicNs();
        if (now && !(*now == before)) return msSince(t0, t1);
        if (t1 - t0 > static_cast<int64_t>(timeoutMs) * 1'000'000) return std::nullopt;
    }
}

struct Ink {
    std::vector<double> ms;   // one per move that showed
    int missed = 0;           // moves that never showed
    int firstShown = 0;       // first moves of a stroke that showed
};

// Strokes of `moves` moves of 6 screen pixels in a zig-zag, starting at (x0, y0) one below the other.
// `firstDraws`: the first move of a stroke is expected to show; when not (the program's own rule: the
// move that starts a stroke contributes no point), it is watched briefly and left out of the figures.
Ink drawStrokes(XScreen& screen, int x0, int y0, int strokes, int moves, bool firstDraws) {
    Ink ink;
    constexpr int kStep = 6, kMargin = 6;
    for (int s = 0; s < strokes; ++s) {
        int x = x0, y = y0 + s * 24;
        screen.moveTo(x, y);
        sleepMs(20);
        screen.button(true);
        screen.sync();
        sleepMs(50);
        for (int i = 0; i < moves; ++i) {
            const int nx = x + kStep, ny = y + (i % 2 ? -kStep : kStep);
            Rect area{std::min(x, nx) - kMargin, std::min(y, ny) - kMargin, kStep + 2 * kMargin, kStep + 2 * kMargin};
            auto before = screen.grab(area);
            if (!before) break;
            screen.moveTo(nx, ny);
            const int64_t t0 = monotonicNs();
            const bool counted = i > 0 || firstDraws;
            auto shown = untilChanged(screen, *before, t0, counted ? 500 : 30);
            if (!counted) ink.firstShown += shown.has_value();
            else if (shown) ink.ms.push_back(*shown);
            else ++ink.missed;
            x = nx;
            y = ny;
            // A quick hand: a move every few milliseconds, each its own.
            sleepMs(4);
        }
        screen.button(false);
        screen.sync();
        sleepMs(100);
    }
    return ink;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

void printInk(const char* who, const Ink& ink, int strokes, int moves, bool firstDraws) {
    std::printf("%-28s median %6.3f  p95 %6.3f  p99 %6.3f  min %6.3f ms   shown %zu/%d", who, percentile(ink.ms, 50),
                percentile(ink.ms, 95), percentile(ink.ms, 99), percentile(ink.ms, 0), ink.ms.size(),
                strokes * (firstDraws ? moves : moves - 1));
    if (!firstDraws) std::printf(" (+ first moves drawing nothing by rule, %d of %d showed)", ink.firstShown, strokes);
    std::printf("\n");
}

void printSpread(const char* what, const std::vector<double>& ms) {
    std::printf("%-28s median %7.1f ms  min %7.1f  max %7.1f   (%zu runs)\n", what, percentile(ms, 50), percentile(ms, 0),
                percentile(ms, 100), ms.size());
}

pid_t spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.push_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return bench::spawnQuietly(std::move(args), std::move(env));
}

// The pid of the program whose socket appeared in `runDir`, other than `except`.
pid_t programIn(const fs::path& runDir, pid_t except = -1) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(runDir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("prog-", 0) != 0 || e.path().extension() != ".sock") continue;
        const pid_t pid = std::atoi(name.c_str() + 5);
        if (pid > 0 && pid != except && ::kill(pid, 0) == 0) return pid;
    }
    return -1;
}

// The screen rectangle in the `windows` listing's first line holding `field` (e.g. "\"class\":\"PIC\"").
std::optional<Rect> windowRect(const std::string& listing, const std::string& field) {
    const size_t at = listing.find(field);
    if (at == std::string::npos) return std::nullopt;
    const size_t line = listing.rfind('\n', at) == std::string::npos ? 0 : listing.rfind('\n', at);
    const size_t r = listing.find("\"rect\":[", line);
    if (r == std::string::npos) return std::nullopt;
    int l, t, rr, b;
    if (std::sscanf(listing.c_str() + r + 8, "%d,%d,%d,%d", &l, &t, &rr, &b) != 4) return std::nullopt;
    return Rect{l, t, rr - l, b - t};
}

// Polls the window's pixels until something is drawn in it (more than one colour); the moment, or 0.
int64_t untilDrawn(XScreen& screen, const Rect& r, int timeoutMs) {
    const int64_t deadline = monotonicNs() + static_cast<int64_t>(timeoutMs) * 1'000'000;
    while (monotonicNs() < deadline) {
        auto p = screen.grab(r);
        const int64_t t = monotonicNs();
        if (p && !uniform(*p)) return t;
    }
    return 0;
}

// `cedevice run --sdl` to the device window mapped and to its first drawn pixels.
void startUp(XScreen& screen, int runs) {
    bench::DeviceSession device;
    if (!device.ok()) {
        std::printf("start-up: no device\n");
        return;
    }
    std::vector<double> mapped, drawn;
    for (int i = 0; i < runs; ++i) {
        screen.forgetMaps();
        const int64_t t0 = monotonicNs();
        const pid_t cedevice = spawn({CEDEVICE_BIN, "--root", device.root().string(), "run", "--sdl", "\\Program Files\\Zorpa\\zorpa.exe"}, {});
        auto window = screen.nextMapped(10000, 100);
        const int64_t t1 = monotonicNs();
        const int64_t t2 = window ? untilDrawn(screen, *window, 10000) : 0;
        int status = 0;
        if (cedevice > 0) ::waitpid(cedevice, &status, 0);
        const pid_t program = programIn(device.runDir());
        if (program > 0) {
            device.waitIdle(program, 10000);
            device.close(program);
        }
        if (!window || !t2) {
            std::printf("start-up: the device window did not show\n");
            return;
        }
        mapped.push_back(msSince(t0, t1));
        drawn.push_back(msSince(t0, t2));
    }
    printSpread("start-up: window mapped", mapped);
    printSpread("start-up: first pixels drawn", drawn);
}

// The alarm moment (device clock written past it) to the alarm page on screen, the program closed: the
// window's frames are kept as they change until they rest; the page is visible at the first frame that
// differs from the resting one in under 1% of its pixels (the caret may blink meanwhile).
void alarmToVisible(XScreen& screen, int runs) {
    bench::DeviceSession device;
    if (!device.ok()) {
        std::printf("alarm: no device\n");
        return;
    }
    std::vector<double> visible, mapped, drawn;
    for (int i = 0; i < runs; ++i) {
        const int64_t alarm = device.deviceNowMs() + 60'000;
        device.writeDataFile(20, alarm);
        bench::Started program = device.start("", true);   // registers the alarm; its window comes and goes
        if (program.pid <= 0 || !device.waitIdle(program.pid, 10000)) {
            std::printf("alarm: the program did not come up\n");
            return;
        }
        device.end(program);
        if (device.servicePid() < 0) {
            std::printf("alarm: no timed-start service\n");
            return;
        }
        screen.forgetMaps();
        const int64_t t0 = device.advanceClock(alarm - device.deviceNowMs() + 20);
        auto window = screen.nextMapped(10000, 100);
        const int64_t tMapped = monotonicNs();
        std::vector<std::pair<int64_t, Pixels>> frames;
        if (window) {
            const Rect r = *window;
            const int64_t deadline = monotonicNs() + 10'000'000'000;
            int64_t lastChange = monotonicNs();
            bool drawn = false;
            while (monotonicNs() < deadline && (!drawn || monotonicNs() - lastChange < 300'000'000)) {
                auto p = screen.grab(r);
                const int64_t t = monotonicNs();
                if (!p || (!frames.empty() && frames.back().second == *p)) continue;
                drawn = drawn || !uniform(*p);
                if (frames.size() >= 64) frames.pop_back();
                frames.emplace_back(t, std::move(*p));
                lastChange = t;
            }
        }
        if (const pid_t shown = programIn(device.runDir()); shown > 0) {
            device.close(shown);
            if (::kill(shown, 0) == 0) ::kill(shown, SIGKILL);   // not ours to wait for; it must not stay on screen
        }
        if (frames.empty()) {
            std::printf("alarm: the device window did not show\n");
            return;
        }
        const Pixels& rest = frames.back().second;
        double firstPixels = -1, page = -1;
        for (const auto& [t, p] : frames)
            if (!uniform(p)) {
                firstPixels = msSince(t0, t);
                break;
            }
        for (const auto& [t, p] : frames)
            if (!uniform(p) && differing(p, rest) * 100 < rest.data.size()) {
                page = msSince(t0, t);
                break;
            }
        mapped.push_back(msSince(t0, tMapped));
        if (firstPixels >= 0) drawn.push_back(firstPixels);
        if (page >= 0) visible.push_back(page);
        if (std::getenv("SCREEN_BENCH_EACH"))
            std::printf("alarm run %d: mapped %.1f ms, first pixels %.1f, page %.1f\n", i + 1, mapped.back(), firstPixels, page);
    }
    printSpread("alarm: window mapped", mapped);
    printSpread("alarm: first pixels", drawn);
    printSpread("alarm to page on screen", visible);
}

// Ink in the device: the program shown from its notification icon, strokes over its canvas.
void deviceInk(XScreen& screen, int strokes, int moves) {
    bench::DeviceSession device;
    if (!device.ok()) {
        std::printf("ink: no device\n");
        return;
    }
    device.writeDataFile(5, 0);
    screen.forgetMaps();
    bench::Started program = device.start("", true);
    auto window = screen.nextMapped(10000, 100);
    if (program.pid <= 0 || !window || !device.waitIdle(program.pid, 10000)) {
        std::printf("ink: the program did not come up\n");
        device.end(program);
        return;
    }
    auto top = screen.topWindow(100);
    if (!top) {
        std::printf("ink: the device window is not shown\n");
        device.end(program);
        return;
    }
    const Rect frame = *top;
    auto icon = windowRect(device.windows(program.pid), "\"kind\":\"notifyicon\"");
    const int scale = std::max(1, frame.w / 240);
    if (icon) {
        // A tap on the notification icon shows the program.
        screen.moveTo(frame.x + (icon->x + icon->w / 2) * scale, frame.y + (icon->y + icon->h / 2) * scale);
        screen.button(true);
        screen.button(false);
        screen.sync();
    }
    // The tap reaches the program through the display: wait until its window is shown.
    std::string listing;
    for (int i = 0; i < 500; ++i, sleepMs(10)) {
        listing = device.windows(program.pid);
        const size_t at = listing.find("\"class\":\"ZORPA!\"");
        if (at != std::string::npos && listing.find("\"visible\":true", at) < listing.find('\n', at)) break;
    }
    device.waitIdle(program.pid, 10000);
    auto canvas = windowRect(listing, "\"class\":\"PIC\"");
    if (!canvas) {
        std::printf("ink: no canvas on screen\n");
        device.end(program);
        return;
    }
    const int x0 = frame.x + (canvas->x + 8) * scale, y0 = frame.y + (canvas->y + 12) * scale;
    Ink ink = drawStrokes(screen, x0, y0, strokes, moves, false);
    printInk("ink: this device (SDL host)", ink, strokes, moves, false);
    device.end(program);
}

// Ink in Xournal++ with its default pen on its first page, as Debian installs it, with a fresh profile.
void peerInk(XScreen& screen, int strokes, int moves) {
    const char* paths = std::getenv("PATH");
    bool found = false;
    for (std::string dirs = paths ? paths : ""; !dirs.empty();) {
        const size_t c = dirs.find(':');
        if (::access((fs::path(dirs.substr(0, c)) / "xournalpp").c_str(), X_OK) == 0) found = true;
        dirs = c == std::string::npos ? "" : dirs.substr(c + 1);
    }
    if (!found) {
        std::printf("ink: Xournal++             skipped: xournalpp is not installed (Debian package 'xournalpp')\n");
        return;
    }
    char pattern[] = "/tmp/ce-bench-peer-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    const fs::path home = pattern;
    screen.forgetMaps();
    const pid_t pid = spawn({"xournalpp"}, {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                                            "XDG_DATA_HOME=" + (home / "data").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
                                            "NO_AT_BRIDGE=1"});
    std::optional<Rect> window;
    for (int i = 0; i < 10 && pid > 0; ++i)
        if ((window = screen.nextMapped(30000, 400))) break;
    if (window) {
        sleepMs(3000);   // its first page drawn and its tool set up
        const Rect r = screen.topWindow(400).value_or(*window);
        // A white run of the page near the window's middle.
        auto p = screen.grab(r);
        std::optional<std::pair<int, int>> start;
        for (int y = r.h / 3; p && y < r.h * 2 / 3 && !start; y += 4)
            for (int x = r.w / 4; x < r.w / 2 && !start; x += 4) {
                bool white = true;
                for (int dy = -12; dy <= 3 * 24 + 12 && white; dy += 4)
                    for (int dx = 0; dx <= 6 * moves + 12 && white; dx += 4) {
                        const int px = x + dx, py = y + dy;
                        white = px < r.w && py < r.h && (p->data[static_cast<size_t>(py) * r.w + px] & 0xFFFFFF) == 0xFFFFFF;
                    }
                if (white) start = std::pair{r.x + x, r.y + y + 12};
            }
        if (start) printInk("ink: Xournal++ (peer)", drawStrokes(screen, start->first, start->second, strokes, moves, true), strokes, moves, true);
        else std::printf("ink: Xournal++             skipped: no blank page found in its window\n");
    } else {
        std::printf("ink: Xournal++             skipped: its window did not show\n");
    }
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--dump") == 0) {
        XScreen screen;
        int x, y, w, h;
        if (std::sscanf(argv[2], "%dx%d+%d+%d", &w, &h, &x, &y) != 4) return 2;
        auto p = screen.grab(Rect{x, y, w, h});
        if (!p) return 1;
        std::printf("P3 %d %d 255\n", p->at.w, p->at.h);
        for (uint32_t v : p->data) std::printf("%u %u %u\n", (v >> 16) & 255, (v >> 8) & 255, v & 255);
        return 0;
    }
    const bool quick = argc > 1 && std::strcmp(argv[1], "--short") == 0;
    XScreen screen;
    if (!screen.hasDisplay()) {
        std::printf("screen_bench: no X display (DISPLAY); skipped\n");
        return 0;
    }
    if (!screen.ok()) {
        std::printf("screen_bench: the X server has no XTEST extension; skipped\n");
        return 0;
    }
    const char* n = std::getenv("SCREEN_BENCH_STROKES");
    const int strokes = n && std::atoi(n) > 0 ? std::atoi(n) : (quick ? 1 : 3);
    const int moves = quick ? 10 : 40;
    const int runs = quick ? 2 : 9;
    // SCREEN_BENCH_ONLY=ink|startup|alarm measures one of the three.
    const char* only = std::getenv("SCREEN_BENCH_ONLY");
    const auto wanted = [&](const char* part) { return !only || !*only || std::strcmp(only, part) == 0; };
    const char* r = std::getenv("SCREEN_BENCH_RUNS");
    const int alarmRuns = r && std::atoi(r) > 0 ? std::atoi(r) : (quick ? 1 : 5);
    if (wanted("ink")) {
        deviceInk(screen, strokes, moves);
        peerInk(screen, strokes, moves);
    }
    if (wanted("startup")) startUp(screen, runs);
    if (wanted("alarm")) alarmToVisible(screen, alarmRuns);
    return 0;
}
