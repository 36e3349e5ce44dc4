/*
 * Turns a kind string into a host: the headless kinds differ only in the audible flag, and an
 * unknown kind gives null, which callers must check.
 */
#include "headless_host.h"

namespace ce::host {

std::unique_ptr<Host> createHost(const std::string& kind, int screenWidth, int screenHeight,
                                 const WindowOptions& options) {
    if (kind == "headless") return std::make_unique<HeadlessHost>(false);
    if (kind == "headless-audible") return std::make_unique<HeadlessHost>(true);
    if (kind == "sdl") return makeSdlHost(screenWidth, screenHeight, options);
    return nullptr;
}

}  // namespace ce::host
