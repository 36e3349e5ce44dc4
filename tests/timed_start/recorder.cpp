// A device program that records how it was started: its command line and its device root, one line
// per start in <root>/started.txt. With the command line "wait" it waits to be ended instead.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/utf.h"
#include "windows.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
    const std::u16string_view line = ce::wideView(commandLine);
    if (line == u"wait") {
        for (;;) ::pause();
    }
    const char* root = std::getenv("CEDEVICE_ROOT");
    std::ofstream out(std::string(root ? root : ".") + "/started.txt", std::ios::app);
    out << ce::toUtf8(line) << '\t' << (root ? root : "") << '\n';
    return 42;
}
