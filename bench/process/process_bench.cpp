// The program as its own process on a headless device, over a full store of 255 pages: start-up to the
// window shown (a scheduled start and a normal one) with its peak memory, the time from the device moment
// of an alarm to the alarm page shown with its sound playing, and what a waiting program and the
// timed-start service cost while nothing happens.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/socket_line.h"
#include "device_session.h"
#include "system/device_root.h"
#include "timed/timed_start.h"

namespace {

using bench::DeviceSession;
using bench::Started;

constexpr int kPages = 255;
constexpr int kTimeoutMs = 10000;

int numberFromEnv(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// Program starts per repetition (BENCH_PROCESS_RUNS).
const int kRuns = numberFromEnv("BENCH_PROCESS_RUNS", 8);

bool mainWindowShown(const std::string& windows) {
    for (size_t at = 0; (at = windows.find("\"class\":\"ZORPA!\"", at)) != std::string::npos; ++at) {
        const size_t end = windows.find('\n', at);
        if (windows.substr(at, end - at).find("\"visible\":true") != std::string::npos) return true;
    }
    return false;
}

// range(0) 1: started by the timed-start service ("AppRunAtTime") for an alarm that is due, so the window
// shows the alarm page; 0: started by the user, so it comes up ready in the notification area. The time
// runs from the start of the process to its first moment with nothing queued and everything painted.
void StartUp(benchmark::State& state) {
    const bool scheduled = state.range(0) == 1;
    DeviceSession device;
    if (!device.ok()) state.SkipWithError("no device");
    long peakKb = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        device.writeDataFile(kPages, scheduled ? device.deviceNowMs() - 1000 : 0);
        const int64_t t0 = bench::monotonicNs();
        Started program = device.start(scheduled ? "AppRunAtTime" : "");
        const bool idle = program.pid > 0 && device.waitIdle(program.pid, kTimeoutMs);
        const int64_t t1 = bench::monotonicNs();
        state.SetIterationTime(static_cast<double>(t1 - t0) / 1e9);
        const bool shown = idle && mainWindowShown(device.windows(program.pid));
        device.end(program);
        peakKb = std::max(peakKb, program.usage.ru_maxrss);
        const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
        cpuMs += ms(program.usage.ru_utime) + ms(program.usage.ru_stime);
        if (!idle || shown != scheduled) {
            state.SkipWithError(!idle ? "the program did not come up" : "the main window is not as it should be");
            break;
        }
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    // The program's own CPU time over its whole run (start-up, the alarm, the close and the compaction):
    // what the start costs on a core of its own, whatever else the machine runs.
    state.counters["program_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(StartUp)->ArgName("scheduled")->Arg(1)->Arg(0)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);

// range(0) 1: the program runs (hidden in the notification area), so the service's start hands the alarm
// over to it; 0: the program was closed, so the service starts it. The time runs from the moment the
// device clock shows the alarm moment (the clock written, as `cedevice clock advance` does) until a
// looped sound plays and the program that plays it has the alarm page painted and nothing queued.
void AlarmToPageAndSound(benchmark::State& state) {
    const bool running = state.range(0) == 1;
    DeviceSession device;
    if (!device.ok()) state.SkipWithError("no device");
    double toSoundMs = 0;
    for (auto _ : state) {
        const int64_t alarm = device.deviceNowMs() + 60'000;
        device.writeDataFile(kPages, alarm);
        Started program = device.start("");   // registers the alarm with the device
        if (program.pid <= 0 || !device.waitIdle(program.pid, kTimeoutMs)) {
            state.SkipWithError("the program did not come up");
            break;
        }
        if (!running) device.end(program);
        if (device.servicePid() < 0 || ce::timed::readTable(ce::DeviceRoot(device.root())).empty()) {
            state.SkipWithError("the alarm is not scheduled");
            break;
        }
        bench::FolderWatch watch(device.runDir());
        const int64_t t0 = device.advanceClock(alarm - device.deviceNowMs() + 20);
        pid_t player = -1;
        int64_t soundNs = 0;
        const bool sounding = watch.waitFor([&] { return (player = device.loopedSoundPid(&soundNs)) > 0; }, kTimeoutMs);
        const bool idle = sounding && device.waitIdle(player, kTimeoutMs);
        const int64_t t1 = bench::monotonicNs();
        state.SetIterationTime(static_cast<double>(t1 - t0) / 1e9);
        toSoundMs += static_cast<double>(soundNs - t0) / 1e6;
        const bool shown = idle && mainWindowShown(device.windows(player));
        if (running) device.end(program);
        else if (player > 0) device.close(player);
        if (!idle || !shown || (running && player != program.pid)) {
            state.SkipWithError("the alarm page with its sound did not come up");
            break;
        }
    }
    // Part of the time: until the sound started (the sound comes before the page is painted).
    state.counters["to_sound_ms"] = benchmark::Counter(toSoundMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(AlarmToPageAndSound)->ArgName("running")->Arg(1)->Arg(0)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);

// Wake-ups (context switches of all threads) and CPU time per second of a process that waits: range(0) 1
// the program in its message loop (hidden, an alarm set for tomorrow), 2 the same with the device's screen
// shown in its SDL window on the X display (DISPLAY; without one the figures are -1), 0 the timed-start
// service waiting for that alarm. BENCH_SETTLE_SECONDS lets start-up activity end first; BENCH_IDLE_SECONDS is the span.
void Waiting(benchmark::State& state) {
    const bool program = state.range(0) >= 1;
    const bool onScreen = state.range(0) == 2;
    if (onScreen && !std::getenv("DISPLAY")) {
        for (auto _ : state) {
        }
        state.counters["wakeups_per_s"] = -1;
        state.counters["cpu_ms_per_s"] = -1;
        return;
    }
    const int settle = numberFromEnv("BENCH_SETTLE_SECONDS", 3);
    const int span = numberFromEnv("BENCH_IDLE_SECONDS", 5);
    DeviceSession device;
    if (!device.ok()) state.SkipWithError("no device");
    device.writeDataFile(kPages, device.deviceNowMs() + 86'400'000);
    Started started = device.start("", onScreen);
    if (started.pid <= 0 || !device.waitIdle(started.pid, kTimeoutMs)) state.SkipWithError("the program did not come up");
    if (!program) device.end(started);
    const pid_t pid = program ? started.pid : device.servicePid();
    if (pid <= 0) state.SkipWithError("no timed-start service");
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    bench::Activity before{}, after{};
    for (auto _ : state) {
        before = bench::activityOf(pid);
        std::this_thread::sleep_for(std::chrono::seconds(span));
        after = bench::activityOf(pid);
    }
    state.counters["wakeups_per_s"] = static_cast<double>(after.switches - before.switches) / span;
    state.counters["cpu_ms_per_s"] = (after.cpuMs - before.cpuMs) / span;
    if (program) device.end(started);
}
BENCHMARK(Waiting)->ArgName("program")->Arg(1)->Arg(2)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

// The rectangle [l, t, r, b] of the first line of a window listing holding `needle`; false when none does.
bool rectOf(const std::string& windows, const std::string& needle, int rect[4]) {
    const size_t at = windows.find(needle);
    if (at == std::string::npos) return false;
    const size_t r = windows.find("\"rect\":[", at);
    return r != std::string::npos && r < windows.find('\n', at) &&
           std::sscanf(windows.c_str() + r + 8, "%d,%d,%d,%d", &rect[0], &rect[1], &rect[2], &rect[3]) == 4;
}

// CPU time per second of the program while the pen rests on the canvas: the window shown from its icon,
// pen down on the canvas and one small move, then the pen held still for BENCH_REST_SECONDS (3); the
// stroke loop keeps polling its queue all that time.
void PenAtRest(benchmark::State& state) {
    const int span = numberFromEnv("BENCH_REST_SECONDS", 3);
    DeviceSession device;
    if (!device.ok()) state.SkipWithError("no device");
    device.writeDataFile(kPages, 0);
    Started program = device.start("");
    if (program.pid <= 0 || !device.waitIdle(program.pid, kTimeoutMs)) state.SkipWithError("the program did not come up");
    const auto socket = device.runDir() / ("prog-" + std::to_string(program.pid) + ".sock");
    const auto input = [&](const char* what, int x, int y) {
        std::string reply;
        return ce::ipc::request(socket, std::string("input ") + what + " " + std::to_string(x) + " " + std::to_string(y),
                                reply, kTimeoutMs) && reply == "ok";
    };
    int icon[4] = {}, main[4] = {};
    bool ready = rectOf(device.windows(program.pid), "\"kind\":\"notifyicon\"", icon) &&
                 input("down", (icon[0] + icon[2]) / 2, (icon[1] + icon[3]) / 2) &&
                 input("up", (icon[0] + icon[2]) / 2, (icon[1] + icon[3]) / 2) && device.waitIdle(program.pid, kTimeoutMs) &&
                 rectOf(device.windows(program.pid), "\"class\":\"ZORPA!\"", main);
    // A point well inside the canvas, which starts at (20, 30) of the client area.
    const int x = main[0] + 1 + 60, y = main[1] + 1 + 80;
    ready = ready && input("down", x, y) && input("move", x + 3, y + 2) && device.waitIdle(program.pid, kTimeoutMs);
    if (!ready) state.SkipWithError("the pen did not come down on the canvas");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    bench::Activity before{}, after{};
    for (auto _ : state) {
        before = bench::activityOf(program.pid);
        std::this_thread::sleep_for(std::chrono::seconds(span));
        after = bench::activityOf(program.pid);
    }
    input("up", x + 3, y + 2);
    state.counters["cpu_ms_per_s"] = (after.cpuMs - before.cpuMs) / span;
    state.counters["wakeups_per_s"] = static_cast<double>(after.switches - before.switches) / span;
    device.end(program);
}
BENCHMARK(PenAtRest)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
