// What the user waits for at the window: a full repaint of the main window (every bitmap loaded and
// drawn anew) and stroke segments from the injected stylus move to the pixels on the screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "canvas/canvas.h"
#include "program_window.h"

namespace {

using bench::ProgramWindow;

void BM_FullRepaintOfTheMainWindow(benchmark::State& state) {
    ProgramWindow window;
    for (auto _ : state) {
        InvalidateRect(MainWindow, nullptr, TRUE);
        UpdateWindow(MainWindow);
    }
}
BENCHMARK(BM_FullRepaintOfTheMainWindow);

// One stroke of range(0) segments with the pen of the given width, queued as the host delivers it and
// run through the canvas's stroke loop; the time per segment is the time divided by the items.
void BM_StrokeSegments(benchmark::State& state) {
    ProgramWindow window;
    using Kind = ce::host::InputEvent::Kind;
    penWidthIndex = static_cast<int>(state.range(1));
    const int segments = static_cast<int>(state.range(0));
    POINT origin{0, 0};
    ClientToScreen(InkCanvas, &origin);
    for (auto _ : state) {
        ce::kernel::injectInput({Kind::StylusDown, origin.x + 10, origin.y + 10});
        for (int i = 0; i <= segments; ++i)
            ce::kernel::injectInput({Kind::StylusMove, origin.x + 10 + (i * 7) % 180, origin.y + 10 + (i * 13) % 200});
        ce::kernel::injectInput({Kind::StylusUp, origin.x + 20, origin.y + 20});
        ProgramWindow::pump();
    }
    state.SetItemsProcessed(state.iterations() * segments);
}
BENCHMARK(BM_StrokeSegments)->Args({64, 0})->Args({64, 2});

}  // namespace

BENCHMARK_MAIN();
