// Page work the user waits for over a full store of 255 pages: turning to the next page with the shown
// page changed (saved, the next one loaded and painted, the data file flushed to disk) and opening the
// page list, which reads every page's title from the file.
#include <benchmark/benchmark.h>

#include "kernel/kernel.h"
#include "program_window.h"

namespace {

using bench::ProgramWindow;
using Kind = ce::host::InputEvent::Kind;

void pressKey(unsigned vk) {
    ce::host::InputEvent e{};
    e.kind = Kind::KeyDown;
    e.vk = vk;
    ce::kernel::injectInput(e);
    e.kind = Kind::KeyUp;
    ce::kernel::injectInput(e);
}

// A stroke on the picture, as the canvas draws it, leaves the page changed.
void changeThePage(int i) {
    POINT segment[2] = {{10 + i % 150, 20}, {40 + i % 150, 120}};
    Polyline(canvasDC, segment, 2);
    pageDirty = 1;
}

// The hardware Down and Up keys turn the page through the slider, as a user does.
void BM_PageSwitchWithChangedPage(benchmark::State& state) {
    ProgramWindow window(255);
    SetFocus(MainWindow);   // as after a tap on the notification icon
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeThePage(i);
        const int before = header.currentPosition;
        state.ResumeTiming();
        pressKey(i % 2 ? VK_UP : VK_DOWN);
        ProgramWindow::pump();
        FlushFileBuffers(dataFile);
        state.PauseTiming();
        if (header.currentPosition == before || pageDirty) {
            state.SkipWithError("the page did not turn, or the shown page was not saved");
            break;
        }
        ++i;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageSwitchWithChangedPage)->Unit(benchmark::kMicrosecond);

// The page list dialog from its template: 255 entries read from the file, laid out and painted, then closed.
void BM_PageListOpening(benchmark::State& state) {
    ProgramWindow window(255);
    HRSRC found = FindResourceW(appInstance, MAKEINTRESOURCEW(kPageListDialog), RT_DIALOG);
    auto tmpl = found ? static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(appInstance, found))) : nullptr;
    if (!tmpl) state.SkipWithError("no page list template");
    for (auto _ : state) {
        // Shown as the modal dialog shows it, without its nested loop so that the time ends at the paint.
        HWND dialog = CreateDialogIndirectParamW(appInstance, tmpl, MainWindow, PageListDialogProc, 0);
        ShowWindow(dialog, SW_SHOW);
        ProgramWindow::pump();
        state.PauseTiming();
        const LRESULT entries = dialog ? SendDlgItemMessageW(dialog, 200, LB_GETCOUNT, 0, 0) : 0;
        if (entries != 255) {
            state.SkipWithError("the list does not hold 255 entries");
            break;
        }
        DestroyWindow(dialog);
        ProgramWindow::pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageListOpening)->Unit(benchmark::kMicrosecond);

}  // namespace
