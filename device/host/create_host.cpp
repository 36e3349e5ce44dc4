#include "headless_host.h"

namespace ce::host {

std::unique_ptr<Host> createHost(const std::string& kind, int screenWidth, int screenHeight, int scale) {
    if (kind == "headless") return makeHeadlessHost();
    if (kind == "sdl") return makeSdlHost(screenWidth, screenHeight, scale);
    return nullptr;
}

}  // namespace ce::host
