// The SDL host: a real window showing the device screen scaled by a whole factor, the mouse as the
// stylus, the keyboard as keys, and audio out and in. All SDL video work happens on one host thread,
// which sleeps in poll() on the X connection and on its own eventfd, so that input and a frame from the
// program each wake it at once; it wakes the program through another eventfd when input arrives.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "common/utf.h"
#include "headless_host.h"
#include "wayland_seat.h"
#include "windows.h"

namespace ce::host {
namespace {

enum UserEvent : Sint32 { kPresent = 1, kRaise, kCursor, kSetClipboard, kGetClipboard, kProgram, kStop };

// Audio is set up when the first sound plays or the microphone is opened, not with the window: looking for
// a sound server costs the start of every device window.
struct SdlInit {
    bool ok = false;
    const char* refused = "no display answers";   // why there is no window, when there is none
    SdlInit() {
        if (onWaylandOnly() && waylandLacksSeat()) {
            refused = "the Wayland display offers no seat (pointer or keyboard), without which no window is made";
            return;
        }
        // An X server refuses new connections while its short queue of them is full (several clients
        // connecting at once): tried again for under a second before the program goes on without a window.
        for (int pauseMs : {25, 50, 100, 200, 400, 0}) {
            setHints();
            if ((ok = SDL_Init(SDL_INIT_VIDEO) == 0) || pauseMs == 0) break;
            SDL_Quit();   // which forgets the hints
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }
    // SDL will take the Wayland compositor, with no X display to fall back on.
    static bool onWaylandOnly() {
        if (const char* driver = std::getenv("SDL_VIDEODRIVER")) return std::strcmp(driver, "wayland") == 0;
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        return !(x && *x) && wayland && *wayland;
    }
    static void setHints() {
        // A notes window open all day must not keep the host's screen saver away, as SDL does by default.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // Only drivers that show something: when the display refuses it, SDL would otherwise go on with its
        // off-screen driver and the window, an alarm's included, would reach nobody.
        if (std::getenv("SDL_VIDEODRIVER")) return;
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool onX = x && *x, onWayland = wayland && *wayland;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, onX && onWayland ? "x11,wayland" : onWayland ? "wayland" : "x11");
    }
    ~SdlInit() {
        if (ok) SDL_Quit();
    }
};

// SDL asks the session bus for input methods. With no bus in the environment libdbus would launch one of
// its own for every program (`dbus-launch --autolaunch`): a slow start, and a bus nobody ends. Set before
// any thread of the host runs.
void keepOffAutolaunchedBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (runtime && *runtime == '/' && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec)) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus", 1);
}

// The parts of Xlib the host needs for a display that ends (a logout), taken from the Xlib SDL loaded.
// Without its own handlers Xlib ends the process when the connection breaks; with them (libX11 1.7 and
// later) its calls on that display do nothing from then on, and the host thread leaves it.
class XlibOnDisplayEnd {
public:
    using ExitHandler = void (*)(Display*, void*);
    XlibOnDisplayEnd() : x11_(::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
        if (!x11_) return;
        setExitHandler_ = reinterpret_cast<SetExitHandler>(::dlsym(x11_, "XSetIOErrorExitHandler"));
        setIOErrorHandler_ = reinterpret_cast<SetIOErrorHandler>(::dlsym(x11_, "XSetIOErrorHandler"));
        putBackEvent_ = reinterpret_cast<PutBackEvent>(::dlsym(x11_, "XPutBackEvent"));
    }
    ~XlibOnDisplayEnd() {
        if (x11_) ::dlclose(x11_);
    }
    XlibOnDisplayEnd(const XlibOnDisplayEnd&) = delete;
    XlibOnDisplayEnd& operator=(const XlibOnDisplayEnd&) = delete;

    // `lost` is told when the display's connection breaks; false when this Xlib cannot go on after that.
    bool survive(Display* display, ExitHandler lost, void* data) const {
        if (!setExitHandler_ || !setIOErrorHandler_) return false;
        // SDL's handler, and Xlib's own, end the process; this one lets the display's exit handler run.
        setIOErrorHandler_([](Display*) { return 0; });
        setExitHandler_(display, lost, data);
        return true;
    }
    // SDL waits for the window's unmapping as it destroys it, which a display that ended never sends.
    void unmappedAlready(Display* display, ::Window window) const {
        if (!putBackEvent_) return;
        XEvent e{};
        e.xunmap.type = UnmapNotify;
        e.xunmap.display = display;
        e.xunmap.event = window;
        e.xunmap.window = window;
        putBackEvent_(display, &e);
    }

private:
    using SetExitHandler = void (*)(Display*, ExitHandler, void*);
    using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
    using PutBackEvent = int (*)(Display*, XEvent*);
    void* x11_;
    SetExitHandler setExitHandler_ = nullptr;
    SetIOErrorHandler setIOErrorHandler_ = nullptr;
    PutBackEvent putBackEvent_ = nullptr;
};

// SDL tells a Wayland connection that broke (the compositor ended) as a request to quit: told apart by the
// error the connection keeps.
bool waylandBroken(const SDL_SysWMinfo& wm) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    if (wm.subsystem != SDL_SYSWM_WAYLAND || !wm.info.wl.display) return false;
    using GetError = int (*)(wl_display*);
    void* client = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    const auto getError = client ? reinterpret_cast<GetError>(::dlsym(client, "wl_display_get_error")) : nullptr;
    const bool broken = getError && getError(wm.info.wl.display) != 0;
    if (client) ::dlclose(client);
    return broken;
#else
    (void)wm;
    return false;
#endif
}

uint32_t vkFor(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint32_t>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint32_t>('0' + (k - SDLK_0));
    switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_F1: return VK_F1;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    default: return 0;
    }
}

// Characters that SDL does not deliver as text input.
char16_t charForKey(SDL_Keycode k, Uint16 mod) {
    switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_ESCAPE: return 27;
    case SDLK_TAB: return 9;
    default: break;
    }
    if ((mod & KMOD_CTRL) && k >= SDLK_a && k <= SDLK_z) return static_cast<char16_t>(k - SDLK_a + 1);
    return 0;
}

class SdlHost : public Host {
public:
    SdlHost(int width, int height, const WindowOptions& options)
        : width_(width), height_(height), scale_(options.scale), options_(options) {
        frame_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        commandFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // The window comes up on the host thread while the device and the program start: loading SDL and
        // opening the display cost as much as all the rest of a start. What needs SDL set up waits for it.
        std::promise<bool> started;
        ready_ = started.get_future().share();
        keepOffAutolaunchedBus();
        thread_ = std::thread([this, p = std::move(started)]() mutable { run(p); });
        ok_ = wakeFd_ >= 0 && commandFd_ >= 0;
    }

    ~SdlHost() override {
        if (thread_.joinable()) {
            push(kStop);
            thread_.join();
        }
        if (wakeFd_ >= 0) ::close(wakeFd_);
        if (commandFd_ >= 0) ::close(commandFd_);
    }

    bool ok() const { return ok_; }

    // The program goes on without a window; whoever started it reads why in its output. (SDL's own text
    // for a display that cannot be opened is not usable: it names freed memory.)
    static void windowFailed(const char* what, bool sdlSaysWhy) {
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "device window: %s (DISPLAY=%s WAYLAND_DISPLAY=%s)%s%s\n", what, x ? x : "",
                     wayland ? wayland : "", sdlSaysWhy ? ": " : "", sdlSaysWhy ? SDL_GetError() : "");
    }

    void present(const gdi::Surface& screen, const RECT& dirty) override {
        {
            std::lock_guard lock(mutex_);
            RECT r{std::max<LONG>(0, dirty.left), std::max<LONG>(0, dirty.top),
                   std::min<LONG>(dirty.right, std::min(width_, screen.width)),
                   std::min<LONG>(dirty.bottom, std::min(height_, screen.height))};
            if (r.left >= r.right || r.top >= r.bottom) return;
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(&frame_[static_cast<size_t>(y) * width_ + r.left], screen.row(y) + r.left * 4,
                            static_cast<size_t>(r.right - r.left) * 4);
            if (frameDirty_) UnionRect(&dirty_, &dirty_, &r);
            else dirty_ = r;
            frameDirty_ = true;
        }
        push(kPresent);
    }

    int wakeFd() override { return wakeFd_; }

    void takeInput(std::vector<InputEvent>& out) override {
        uint64_t n;
        while (::read(wakeFd_, &n, sizeof n) > 0) {
        }
        std::lock_guard lock(mutex_);
        out.insert(out.end(), input_.begin(), input_.end());
        input_.clear();
    }

    void raise() override { push(kRaise); }

    void setWaitCursor(bool wait) override {
        {
            std::lock_guard lock(mutex_);
            waitCursor_ = wait;
        }
        push(kCursor);
    }

    void play(std::shared_ptr<const AudioClip> clip, bool loop) override { speaker_.play(std::move(clip), loop); }

    bool playing() override { return speaker_.playing(); }
    std::shared_ptr<const AudioClip> loopingClip() override { return speaker_.loopingClip(); }

    void setProgram(const std::u16string& name, int w, int h, const std::vector<uint32_t>& icon) override {
        {
            std::lock_guard lock(mutex_);
            std::string title = toUtf8(name) + " \u2014 Handheld device";
            if (title == title_ && icon == icon_) return;
            title_ = std::move(title);
            iconW_ = w;
            iconH_ = h;
            icon_ = icon;
        }
        push(kProgram);
    }

    void setClipboardText(const std::u16string& text) override {
        {
            std::lock_guard lock(mutex_);
            clipboardOut_ = toUtf8(text);
        }
        push(kSetClipboard);
    }

    bool clipboardText(std::u16string& out) override {
        if (!ready_.get()) return false;
        std::unique_lock lock(mutex_);
        clipboardReady_ = false;
        lock.unlock();
        push(kGetClipboard);
        lock.lock();
        if (!clipboardCv_.wait_for(lock, std::chrono::seconds(2), [this] { return clipboardReady_; })) return false;
        if (!clipboardHas_) return false;
        out = toUtf16(clipboardIn_);
        return true;
    }

    bool startRecording(int rate, int channels) override {
        stopRecording();
        if (!audioReady()) return false;
        SDL_AudioSpec want{}, have{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = 1024;
        want.callback = [](void* self, Uint8* stream, int len) {
            auto* host = static_cast<SdlHost*>(self);
            std::lock_guard lock(host->recordMutex_);
            auto* s = reinterpret_cast<int16_t*>(stream);
            host->recorded_.insert(host->recorded_.end(), s, s + len / 2);
        };
        want.userdata = this;
        capture_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (!capture_) return false;
        {
            std::lock_guard lock(recordMutex_);
            recorded_.clear();
        }
        SDL_PauseAudioDevice(capture_, 0);
        return true;
    }

    std::vector<int16_t> stopRecording() override {
        if (capture_) {
            SDL_CloseAudioDevice(capture_);
            capture_ = 0;
        }
        std::lock_guard lock(recordMutex_);
        return std::move(recorded_);
    }

    const char* name() const override { return "sdl"; }

private:
    // Hands a request to the host thread. Requests of one kind pending together are done once.
    void push(Sint32 code) {
        pending_.fetch_or(1u << code);
        if (sdlWake_.load()) {
            // No connection to poll on (not X11): SDL's own wake-up.
            SDL_Event e{};
            e.type = SDL_USEREVENT;
            SDL_PushEvent(&e);
            return;
        }
        uint64_t one = 1;
        ssize_t w = ::write(commandFd_, &one, sizeof one);
        (void)w;
    }

    // The next thing for the host thread to do: a pending request (as a user event), else an SDL event;
    // false after sleeping until there may be one.
    bool nextEvent(SDL_Event& e) {
        if (uint32_t p = pending_.load()) {
            const Sint32 code = __builtin_ctz(p);
            pending_.fetch_and(~(1u << code));
            e = SDL_Event{};
            e.type = SDL_USEREVENT;
            e.user.code = code;
            return true;
        }
        const int display = displayFd_.load();
        if (display < 0) return SDL_WaitEvent(&e) != 0 && e.type != SDL_USEREVENT;
        // Polling drains what Xlib already read (a present's XSync reads replies and events), so the
        // sleep below starts only with nothing left unread.
        if (SDL_PollEvent(&e)) return true;
        pollfd fds[2] = {{display, POLLIN, 0}, {commandFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN)) {
            uint64_t n;
            while (::read(commandFd_, &n, sizeof n) > 0) {
            }
        }
        return false;
    }

    // The microphone's audio is set up on the program's thread, after the host thread's SDL_Init.
    bool audioReady() {
        ready_.wait();
        std::lock_guard setUp(audioSetUpMutex());
        return SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }

    // Copies `r` (screen pixels) of the frame into the window's pixels, scaled; the window's rectangle
    // that changed, empty when none did. Called with the frame locked.
    SDL_Rect paint(SDL_Window* window, const SDL_Rect& r) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) return SDL_Rect{};
        const int s = scale_;
        SDL_Rect out{r.x * s, r.y * s, r.w * s, r.h * s};
        // A window manager may give the window another size than asked: only what the frame covers is drawn.
        SDL_Rect all{0, 0, std::min(surface->w, width_ * s), std::min(surface->h, height_ * s)};
        if (!SDL_IntersectRect(&out, &all, &out)) return SDL_Rect{};
        row_.resize(static_cast<size_t>(out.w));
        for (int y = out.y; y < out.y + out.h; ++y) {
            const uint32_t* src = &frame_[static_cast<size_t>(y / s) * width_];
            for (int x = 0; x < out.w; ++x) row_[static_cast<size_t>(x)] = src[(out.x + x) / s];
            auto* dst = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch +
                        static_cast<size_t>(out.x) * surface->format->BytesPerPixel;
            SDL_ConvertPixels(out.w, 1, SDL_PIXELFORMAT_RGB888, row_.data(), out.w * 4, surface->format->format, dst,
                              surface->pitch);
        }
        return out;
    }

    // Sends that rectangle to the display; it returns once the display has it.
    static void send(SDL_Window* window, const SDL_Rect& out) {
        if (out.w > 0 && out.h > 0) SDL_UpdateWindowSurfaceRects(window, &out, 1);
    }

    void deliver(const InputEvent& e) {
        {
            std::lock_guard lock(mutex_);
            input_.push_back(e);
        }
        uint64_t one = 1;
        ssize_t w = ::write(wakeFd_, &one, sizeof one);
        (void)w;
    }

    // The factor asked for, or 2 when that fits the host's screen (1 otherwise).
    int chooseScale() const {
        if (options_.scale >= 1) return options_.scale;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (width_ * 2 > usable.w || height_ * 2 > usable.h)) return 1;
        return 2;
    }

    // The remembered position while it is still on one of the host's screens.
    bool rememberedPositionShows() const {
        if (!options_.placed) return false;
        for (int d = 0, n = SDL_GetNumVideoDisplays(); d < n; ++d) {
            SDL_Rect b{};
            if (SDL_GetDisplayBounds(d, &b) == 0 && options_.x >= b.x && options_.y >= b.y &&
                options_.x + 32 <= b.x + b.w && options_.y + 32 <= b.y + b.h)
                return true;
        }
        return false;
    }

    // Where the window's frame is: a window manager places a new window's frame, not its inside, at the
    // position asked for, so the inside's position would creep down by the title bar at every start.
    void notePosition(SDL_Window* window) {
        int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowPosition(window, &x, &y);
        if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
            x -= left;
            y -= top;
        }
        if (x == windowX_ && y == windowY_) return;
        windowX_ = x;
        windowY_ = y;
        if (options_.moved) options_.moved(x, y);
    }

    void showProgram(SDL_Window* window) {
        std::string title;
        std::vector<uint32_t> icon;
        int w = 0, h = 0;
        {
            std::lock_guard lock(mutex_);
            title = title_;
            icon = icon_;
            w = iconW_;
            h = iconH_;
        }
        SDL_SetWindowTitle(window, title.c_str());
        if (w < 1 || h < 1 || icon.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return;
        SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(icon.data(), w, h, 32, w * 4, 0x00FF0000, 0x0000FF00,
                                                        0x000000FF, 0xFF000000);
        if (!surface) return;
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }

    void run(std::promise<bool>& started) {
        // X takes the window title through the C library's locale: in "C" everything beyond ASCII (the
        // dash of the title) would be lost.
        if (const char* ctype = std::setlocale(LC_CTYPE, nullptr); ctype && std::strcmp(ctype, "C") == 0) {
            if (!std::setlocale(LC_CTYPE, "") || MB_CUR_MAX == 1) std::setlocale(LC_CTYPE, "C.UTF-8");
        }
        SdlInit init;
        if (!init.ok) {
            windowFailed(init.refused, false);
            started.set_value(false);
            deliver(InputEvent{InputEvent::Kind::DisplayLost});
            return;
        }
        scale_ = chooseScale();
        const bool placed = rememberedPositionShows();
        SDL_Window* window = SDL_CreateWindow("Handheld device", placed ? options_.x : SDL_WINDOWPOS_CENTERED,
                                              placed ? options_.y : SDL_WINDOWPOS_CENTERED, width_ * scale_,
                                              height_ * scale_, SDL_WINDOW_SHOWN);
        if (!window) {
            windowFailed("the window cannot be made", true);
            started.set_value(false);
            deliver(InputEvent{InputEvent::Kind::DisplayLost});
            return;
        }
        SDL_SysWMinfo wm{};
        SDL_VERSION(&wm.version);
        const bool onX = SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11;
        // On X the window's own pixels, sent to the display as rectangles: a GPU renderer would load OpenGL
        // (on a machine without a GPU, a software one) and copy and present the whole window for every
        // segment. Wayland has no such pixels in SDL: its window surface is drawn through a renderer.
        if (onX) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A tap that gives the window the focus is a tap too (SDL drops a click within 10 ms of the focus).
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        const bool surface = SDL_GetWindowSurface(window) != nullptr;
        const XlibOnDisplayEnd xlib;
        if (onX) {
            displayFd_ = ConnectionNumber(wm.info.x11.display);
            xlib.survive(wm.info.x11.display, [](Display*, void* self) { static_cast<SdlHost*>(self)->lost_ = true; }, this);
        } else {
            sdlWake_ = true;
        }
        if (!surface) windowFailed("the window cannot be drawn", true);
        notePosition(window);
        SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        SDL_Cursor* wait = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
        SDL_StartTextInput();
        started.set_value(surface);
        bool running = surface;
        bool buttonDown = false;
        while (running && !lost_) {
            SDL_Event e;
            if (!nextEvent(e) || lost_) continue;
            switch (e.type) {
            case SDL_QUIT:
                if (waylandBroken(wm)) lost_ = true;
                else deliver(InputEvent{InputEvent::Kind::Quit});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                buttonDown = e.type == SDL_MOUSEBUTTONDOWN;
                deliver(InputEvent{buttonDown ? InputEvent::Kind::StylusDown : InputEvent::Kind::StylusUp,
                                   e.button.x / scale_, e.button.y / scale_});
                break;
            case SDL_MOUSEMOTION:
                // A stylus only moves while it touches the screen.
                if (buttonDown)
                    deliver(InputEvent{InputEvent::Kind::StylusMove, e.motion.x / scale_, e.motion.y / scale_});
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                uint32_t vk = vkFor(e.key.keysym.sym);
                if (!vk) break;
                InputEvent ie{e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp};
                ie.vk = vk;
                if (e.type == SDL_KEYDOWN) ie.ch = charForKey(e.key.keysym.sym, e.key.keysym.mod);
                deliver(ie);
                break;
            }
            case SDL_TEXTINPUT: {
                std::u16string text = toUtf16(e.text.text);
                for (char16_t c : text) {
                    InputEvent ie{InputEvent::Kind::Char};
                    ie.ch = c;
                    deliver(ie);
                }
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MOVED) notePosition(window);
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    SDL_Rect out;
                    {
                        std::lock_guard lock(mutex_);
                        out = paint(window, SDL_Rect{0, 0, width_, height_});
                    }
                    send(window, out);
                }
                break;
            case SDL_USEREVENT:
                switch (e.user.code) {
                case kPresent: {
                    SDL_Rect out;
                    {
                        // The program may draw its next frame while this one travels.
                        std::lock_guard lock(mutex_);
                        if (!frameDirty_) break;
                        frameDirty_ = false;
                        out = paint(window, SDL_Rect{dirty_.left, dirty_.top, dirty_.right - dirty_.left, dirty_.bottom - dirty_.top});
                    }
                    send(window, out);
                    break;
                }
                case kRaise:
                    SDL_RestoreWindow(window);
                    SDL_RaiseWindow(window);
                    break;
                case kCursor: {
                    std::lock_guard lock(mutex_);
                    SDL_SetCursor(waitCursor_ ? wait : arrow);
                    break;
                }
                case kSetClipboard: {
                    std::string text;
                    {
                        std::lock_guard lock(mutex_);
                        text = clipboardOut_;
                    }
                    SDL_SetClipboardText(text.c_str());
                    break;
                }
                case kGetClipboard: {
                    char* text = SDL_HasClipboardText() ? SDL_GetClipboardText() : nullptr;
                    std::lock_guard lock(mutex_);
                    clipboardHas_ = text != nullptr;
                    clipboardIn_ = text ? text : "";
                    if (text) SDL_free(text);
                    clipboardReady_ = true;
                    clipboardCv_.notify_all();
                    break;
                }
                case kProgram:
                    showProgram(window);
                    break;
                case kStop:
                    running = false;
                    break;
                }
                break;
            default:
                break;
            }
        }
        speaker_.close();
        if (capture_) SDL_CloseAudioDevice(capture_);
        capture_ = 0;
        SDL_FreeCursor(arrow);
        SDL_FreeCursor(wait);
        if (lost_ && onX) xlib.unmappedAlready(wm.info.x11.display, wm.info.x11.window);
        SDL_DestroyWindow(window);
        if (lost_) std::fprintf(stderr, "device window: the display ended; the device runs on without a window\n");
        if (lost_ || !surface) deliver(InputEvent{InputEvent::Kind::DisplayLost});
    }

    int width_, height_, scale_;
    const WindowOptions options_;
    int wakeFd_ = -1;
    int commandFd_ = -1;                 // wakes the host thread for a request
    std::atomic<int> displayFd_{-1};     // the X connection the host thread polls, when there is one
    std::atomic<bool> sdlWake_{false};   // no such connection: requests wake the thread through SDL
    std::atomic<bool> lost_{false};      // the display ended under the window
    std::shared_future<bool> ready_;     // SDL set up and the window made (true), or failed
    std::atomic<uint32_t> pending_{0};   // requests (bit per UserEvent) not yet done
    std::vector<uint32_t> row_;          // one scaled row on its way to the window
    bool ok_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<uint32_t> frame_;
    RECT dirty_{};
    bool frameDirty_ = false;
    std::vector<InputEvent> input_;
    bool waitCursor_ = false;
    std::string clipboardOut_, clipboardIn_;
    bool clipboardHas_ = false, clipboardReady_ = false;
    std::condition_variable clipboardCv_;

    std::string title_;
    std::vector<uint32_t> icon_;
    int iconW_ = 0, iconH_ = 0;
    int windowX_ = INT32_MIN, windowY_ = INT32_MIN;   // host thread only

    Speaker speaker_{true, [this] { ready_.wait(); }};   // SDL's audio after the host thread's SDL_Init
    SDL_AudioDeviceID capture_ = 0;
    std::mutex recordMutex_;
    std::vector<int16_t> recorded_;
};

}  // namespace

std::unique_ptr<Host> makeSdlHost(int screenWidth, int screenHeight, const WindowOptions& options) {
    auto host = std::make_unique<SdlHost>(screenWidth, screenHeight, options);
    if (!host->ok()) return nullptr;
    return host;
}

}  // namespace ce::host
