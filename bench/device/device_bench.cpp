// Device speed: a stylus move reaching the framebuffer, a full-screen repaint, how often a waiting
// program wakes up, and reading a registry file with many values in one key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "kernel/kernel.h"
#include "kernel/window.h"
#include "registry/registry_store.h"
#include "support/bench_device.h"
#include "system/process.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

// An in-process device with one full-screen window that draws like an ink canvas.
struct Device {
    bench::BenchDevice device;
    HWND window = nullptr;
    Device() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = u"Ink";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, u"Ink", u"", WS_VISIBLE | WS_BORDER, 0, 0, 240, 294, nullptr, nullptr, nullptr,
                                 nullptr);
        pump();
    }
    static void pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        static POINT last{10, 10};
        switch (msg) {
        case WM_MOUSEMOVE: {
            POINT next{LOWORD(l), HIWORD(l)};
            HDC dc = GetDC(h);
            POINT seg[2] = {last, next};
            Polyline(dc, seg, 2);
            ReleaseDC(h, dc);
            last = next;
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT strip{0, 0, 238, 15};
            FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
            for (int y = 20; y < 280; y += 14) ExtTextOutW(dc, 4, y, 0, nullptr, u"A line of note text to show", 27, nullptr);
            EndPaint(h, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(h, msg, w, l);
        }
    }
};

void StylusMoveToFramebuffer(benchmark::State& state) {
    Device d;
    int i = 0;
    for (auto _ : state) {
        ++i;
        ce::host::InputEvent e{ce::host::InputEvent::Kind::StylusMove, 20 + (i % 180), 40 + (i % 7)};
        ce::kernel::injectInput(e);
        Device::pump();   // routes the move, draws the segment and composes the changed pixels
    }
}
BENCHMARK(StylusMoveToFramebuffer);

void FullScreenRepaint(benchmark::State& state) {
    Device d;
    for (auto _ : state) {
        InvalidateRect(d.window, nullptr, TRUE);
        Device::pump();
    }
}
BENCHMARK(FullScreenRepaint);

long voluntarySwitches(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long total = 0;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

// A program waiting in GetMessageW with no timer: wake-ups per second of its main thread.
void IdleWakeUps(benchmark::State& state) {
    char pattern[] = "/tmp/ce-bench-idle-XXXXXX";
    fs::path root = ::mkdtemp(pattern);
    std::string ce = std::string(CEDEVICE_BIN) + " --root " + root.string() + " ";
    std::system((ce + "init > /dev/null").c_str());
    fs::create_directories(root / "fs" / "Windows");
    fs::copy_file(DEMO_BIN, root / "fs" / "Windows" / "demo.exe");
    FILE* p = ::popen((ce + "run --headless '\\Windows\\demo.exe' still").c_str(), "r");
    int pid = 0;
    if (!p || std::fscanf(p, "%d", &pid) != 1) state.SkipWithError("program did not start");
    if (p) ::pclose(p);
    // The caret blinks for a while after the last input, then rests.
    std::this_thread::sleep_for(std::chrono::milliseconds(11000));
    double perSecond = 0;
    for (auto _ : state) {
        long before = voluntarySwitches(pid);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        perSecond = (voluntarySwitches(pid) - before) / 2.0;
    }
    state.counters["wakeups_per_s"] = perSecond;
    std::system((ce + "stop > /dev/null").c_str());
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(IdleWakeUps)->Iterations(1)->Unit(benchmark::kSecond);

// A registry file whose one key holds `range(0)` values (a program that wrote many, or a hostile file):
// the reading takes time linear in the file's size.
void RegistryParseValuesOfOneKey(benchmark::State& state) {
    std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Many]\n";
    for (int64_t i = 0; i < state.range(0); ++i) text += "\"value" + std::to_string(i) + "\"=dword:0000002a\n";
    for (auto _ : state) {
        ce::registry::Data data;
        std::string error;
        if (!ce::registry::parse(text, data, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(RegistryParseValuesOfOneKey)->Arg(12'500)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
