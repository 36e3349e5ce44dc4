// A device program that records how it was started: its command line and its device root, one line
// per start in <root>/started.txt. With the command line "wait" it waits to be ended instead, with
// "exit N" it ends through ExitProcess(N). When <root>/rearm names a device program, each start registers
// that program again for a moment just past, as a program whose clock disagrees would.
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
    if (line.substr(0, 5) == u"exit ") ExitProcess(static_cast<UINT>(std::atoi(ce::toUtf8(line.substr(5)).c_str())));
    const char* root = std::getenv("CEDEVICE_ROOT");
    std::ofstream out(std::string(root ? root : ".") + "/started.txt", std::ios::app);
    out << ce::toUtf8(line) << '\t' << (root ? root : "") << '\n';
    std::ifstream rearm(std::string(root ? root : ".") + "/rearm");
    std::string program;
    if (root && std::getline(rearm, program)) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        now.wSecond = static_cast<WORD>(now.wSecond == 0 ? 0 : now.wSecond - 1);
        CeRunAppAtTime(ce::toUtf16(program).c_str(), &now);
    }
    return 42;
}
