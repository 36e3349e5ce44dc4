// The installed program driven through `cedevice`: its windows as the list shows them, input at points of its
// main window and its data file.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/file_format.h"
#include "support/data_file.h"
#include "support/installed_device.h"
#include "support/run_command.h"
#include "support/window_list.h"

namespace zorpa_e2e {

namespace fs = std::filesystem;

using Result = ce::testing::CommandResult;

// Drives the installed program from outside: it runs `cedevice` commands and parses the text they
// print. The window lookups each take a fresh listing through windows(), so a Window is a snapshot
// that input can make stale. The tap helpers end with wait-idle so that the next listing shows the
// result, but clientInput leaves that wait to its caller. The data file is read straight from
// disk, without asking the program.
inline Result run(const std::string& command) { return ce::testing::runCommand(command); }

// One line of `cedevice windows`.
struct Window {
    std::string line;
    std::string cls, text;
    int id = 0;
    // Left, top, right, bottom; {10, 20, 110, 50} is 100 wide and 30 high.
    int rect[4] = {0, 0, 0, 0};
    bool visible = false;
    int width() const { return rect[2] - rect[0]; }
    int height() const { return rect[3] - rect[1]; }
};

class Device : public ce::testing::InstalledDevice {
protected:
    // Starts the installed program; its process id (0 when it ended at once).
    int start(const std::string& args = "") {
        Result r = runProgram(args);
        EXPECT_EQ(r.code, 0) << r.out;
        // Kept so that a test whose start fails can print what the run said.
        lastRun = r.out;
        ce("wait-idle");
        // atoi reads leading digits only, so the process id must come first in the output; text
        // without one also gives 0.
        return r.out.find("exited") == std::string::npos ? std::atoi(r.out.c_str()) : 0;
    }
    std::vector<Window> windows() {
        std::vector<Window> out;
        std::string all = ce("windows").out;
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find('\n', at);
            // A last line without a newline runs to the end of the text; at then passes the size
            // and ends the loop.
            if (end == std::string::npos) end = all.size();
            Window w;
            w.line = all.substr(at, end - at);
            w.cls = ce::testing::stringField(w.line, "class");
            w.text = ce::testing::stringField(w.line, "text");
            w.id = ce::testing::intField(w.line, "id");
            const ce::testing::Rect r = ce::testing::rectOf(w.line);
            w.rect[0] = r.l, w.rect[1] = r.t, w.rect[2] = r.r, w.rect[3] = r.b;
            w.visible = w.line.find("\"visible\":true") != std::string::npos;
            out.push_back(w);
            at = end + 1;
        }
        return out;
    }
    Window find(const std::string& cls, int id = -1) {
        // The first match in list order wins, and a negative id accepts any. Without a match the
        // result has an empty rectangle and visible false.
        for (const Window& w : windows())
            if (w.cls == cls && (id < 0 || w.id == id)) return w;
        return Window{};
    }
    int countOf(const std::string& cls) {
        int n = 0;
        for (const Window& w : windows()) n += w.cls == cls;
        return n;
    }
    // Searches the raw listing, so a match in any field counts, not just in a window's text.
    bool screenShows(const std::string& text) { return ce("windows").out.find(text) != std::string::npos; }
    // The notification icon's centre.
    void tapIcon() {
        std::string all = ce("windows").out;
        const std::string icon = ce::testing::lineWith(all, {"\"kind\":\"notifyicon\"", "\"rect\":["});
        // A failed ASSERT leaves only this method; the calling test runs on.
        ASSERT_FALSE(icon.empty()) << all;
        const ce::testing::Rect r = ce::testing::rectOf(icon);
        int x = r.cx(), y = r.cy();
        ce("tap " + std::to_string(x) + " " + std::to_string(y));
        ce("wait-idle");
    }
    // Input at a point of the main window's client area (inside its one-pixel border).
    void clientInput(const std::string& what, int x, int y) {
        Window main = find("ZORPA!");
        // With the window's left edge at 10, client x 5 becomes screen x 16.
        ce(what + " " + std::to_string(main.rect[0] + 1 + x) + " " + std::to_string(main.rect[1] + 1 + y));
    }
    void tapClient(int x, int y) {
        clientInput("tap", x, y);
        ce("wait-idle");
    }
    // Takes off both borders: a 240-pixel window gives 238, a missing one -2.
    int clientWidth() { return find("ZORPA!").width() - 2; }
    void closeProgram() {
        tapClient(clientWidth() - 5, 7);
        // The window may outlive the tap, so this polls, but gives up silently after 200 waits.
        for (int i = 0; i < 200 && countOf("ZORPA!") > 0; ++i) ce("wait-idle --timeout 1");
    }
    fs::path dataPath() const { return devicePath("Program Files/Zorpa/zorpa.dat"); }
    std::vector<unsigned char> fileBytes() const { return ce::testing::readBytes(dataPath()); }
    FileHeader fileHeader() const { return ce::testing::DataFile::read(dataPath()).header(); }
    PageRecord fileRecord(int slot) const { return ce::testing::DataFile::read(dataPath()).slot(slot); }
    std::string lastRun;
};

}  // namespace zorpa_e2e
