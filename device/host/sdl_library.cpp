// SDL2 is loaded when the device first needs it (the screen host, sound, the microphone), not when a
// program starts: its libraries (X11, Wayland, PulseAudio, D-Bus, codecs: some 45 in all) made every
// program start, the headless ones and the copy that only hands an alarm over included, cost about 26 ms
// of CPU before main. These definitions stand in for the SDL functions the device calls and forward to
// the library once it is loaded; without it they fail as SDL reports failure.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace {

void* sdlLibrary() {
    // Loaded once for the life of the process, as a linked library would be.
    static void* const handle = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename Function>
Function sdlFunction(const char* name) {
    void* handle = sdlLibrary();
    return handle ? reinterpret_cast<Function>(::dlsym(handle, name)) : nullptr;
}

}  // namespace

#define CE_SDL_FORWARD(Result, name, failure, params, args)                          \
    extern "C" Result SDLCALL name params {                                           \
        static const auto real = sdlFunction<decltype(&::name)>(#name);              \
        return real ? real args : failure;                                            \
    }
#define CE_SDL_FORWARD_VOID(name, params, args)                                       \
    extern "C" void SDLCALL name params {                                             \
        static const auto real = sdlFunction<decltype(&::name)>(#name);              \
        if (real) real args;                                                          \
    }

extern "C" const char* SDLCALL SDL_GetError(void) {
    static const auto real = sdlFunction<decltype(&::SDL_GetError)>("SDL_GetError");
    return real ? real() : "the SDL2 library (libSDL2-2.0.so.0) cannot be loaded";
}

// Every X display opened in the process (SDL opens two per window) survives the end of its server: Xlib
// would otherwise end the whole process when the connection breaks, as at every logout (libX11 1.7 and
// later let a display's exit handler return; the SDL host sets its own on the window's display). The
// executable exports this definition, so that SDL's calls reach it.
extern "C" Display* XOpenDisplay(const char* name) {
    using Open = Display* (*)(const char*);
    using ExitHandler = void (*)(Display*, void*);
    using SetExitHandler = void (*)(Display*, ExitHandler, void*);
    static void* const x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    static const auto open = x11 ? reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay")) : nullptr;
    static const auto setExitHandler =
        x11 ? reinterpret_cast<SetExitHandler>(::dlsym(x11, "XSetIOErrorExitHandler")) : nullptr;
    Display* display = open ? open(name) : nullptr;
    if (display && setExitHandler) setExitHandler(display, [](Display*, void*) {}, nullptr);
    return display;
}

CE_SDL_FORWARD(int, SDL_Init, -1, (Uint32 flags), (flags))
CE_SDL_FORWARD(int, SDL_InitSubSystem, -1, (Uint32 flags), (flags))
CE_SDL_FORWARD(Uint32, SDL_WasInit, 0, (Uint32 flags), (flags))
CE_SDL_FORWARD_VOID(SDL_Quit, (void), ())
CE_SDL_FORWARD_VOID(SDL_QuitSubSystem, (Uint32 flags), (flags))
CE_SDL_FORWARD(SDL_bool, SDL_SetHint, SDL_FALSE, (const char* name, const char* value), (name, value))
CE_SDL_FORWARD_VOID(SDL_free, (void* mem), (mem))
CE_SDL_FORWARD(SDL_Thread*, SDL_CreateThread, nullptr, (SDL_ThreadFunction fn, const char* name, void* data),
               (fn, name, data))
CE_SDL_FORWARD_VOID(SDL_WaitThread, (SDL_Thread * thread, int* status), (thread, status))

// Events
CE_SDL_FORWARD(int, SDL_WaitEvent, 0, (SDL_Event * event), (event))
CE_SDL_FORWARD(int, SDL_PollEvent, 0, (SDL_Event * event), (event))
CE_SDL_FORWARD(int, SDL_PushEvent, -1, (SDL_Event * event), (event))
CE_SDL_FORWARD_VOID(SDL_StartTextInput, (void), ())

// Window, renderer, cursor
CE_SDL_FORWARD(SDL_Window*, SDL_CreateWindow, nullptr, (const char* title, int x, int y, int w, int h, Uint32 flags),
               (title, x, y, w, h, flags))
CE_SDL_FORWARD_VOID(SDL_DestroyWindow, (SDL_Window * window), (window))
CE_SDL_FORWARD_VOID(SDL_RaiseWindow, (SDL_Window * window), (window))
CE_SDL_FORWARD_VOID(SDL_RestoreWindow, (SDL_Window * window), (window))
CE_SDL_FORWARD(SDL_bool, SDL_GetWindowWMInfo, SDL_FALSE, (SDL_Window * window, SDL_SysWMinfo* info), (window, info))
CE_SDL_FORWARD(SDL_Surface*, SDL_GetWindowSurface, nullptr, (SDL_Window * window), (window))
CE_SDL_FORWARD(int, SDL_UpdateWindowSurfaceRects, -1, (SDL_Window * window, const SDL_Rect* rects, int numrects),
               (window, rects, numrects))
CE_SDL_FORWARD(SDL_bool, SDL_IntersectRect, SDL_FALSE, (const SDL_Rect* a, const SDL_Rect* b, SDL_Rect* result),
               (a, b, result))
CE_SDL_FORWARD(int, SDL_ConvertPixels, -1,
               (int width, int height, Uint32 src_format, const void* src, int src_pitch, Uint32 dst_format, void* dst,
                int dst_pitch),
               (width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch))
CE_SDL_FORWARD_VOID(SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
CE_SDL_FORWARD_VOID(SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon))
CE_SDL_FORWARD_VOID(SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
CE_SDL_FORWARD(int, SDL_GetWindowBordersSize, -1, (SDL_Window * window, int* top, int* left, int* bottom, int* right),
               (window, top, left, bottom, right))
CE_SDL_FORWARD(int, SDL_GetNumVideoDisplays, 0, (void), ())
CE_SDL_FORWARD(int, SDL_GetDisplayBounds, -1, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
CE_SDL_FORWARD(int, SDL_GetDisplayUsableBounds, -1, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
CE_SDL_FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceFrom, nullptr,
               (void* pixels, int width, int height, int depth, int pitch, Uint32 Rmask, Uint32 Gmask, Uint32 Bmask,
                Uint32 Amask),
               (pixels, width, height, depth, pitch, Rmask, Gmask, Bmask, Amask))
CE_SDL_FORWARD_VOID(SDL_FreeSurface, (SDL_Surface * surface), (surface))
CE_SDL_FORWARD(SDL_Renderer*, SDL_CreateRenderer, nullptr, (SDL_Window * window, int index, Uint32 flags),
               (window, index, flags))
CE_SDL_FORWARD_VOID(SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
CE_SDL_FORWARD(int, SDL_RenderClear, -1, (SDL_Renderer * renderer), (renderer))
CE_SDL_FORWARD(int, SDL_RenderCopy, -1,
               (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect),
               (renderer, texture, srcrect, dstrect))
CE_SDL_FORWARD_VOID(SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
CE_SDL_FORWARD(SDL_Texture*, SDL_CreateTexture, nullptr, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
               (renderer, format, access, w, h))
CE_SDL_FORWARD_VOID(SDL_DestroyTexture, (SDL_Texture * texture), (texture))
CE_SDL_FORWARD(int, SDL_UpdateTexture, -1, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
               (texture, rect, pixels, pitch))
CE_SDL_FORWARD(SDL_Cursor*, SDL_CreateSystemCursor, nullptr, (SDL_SystemCursor id), (id))
CE_SDL_FORWARD_VOID(SDL_SetCursor, (SDL_Cursor * cursor), (cursor))
CE_SDL_FORWARD_VOID(SDL_FreeCursor, (SDL_Cursor * cursor), (cursor))

// Clipboard
CE_SDL_FORWARD(int, SDL_SetClipboardText, -1, (const char* text), (text))
CE_SDL_FORWARD(char*, SDL_GetClipboardText, nullptr, (void), ())
CE_SDL_FORWARD(SDL_bool, SDL_HasClipboardText, SDL_FALSE, (void), ())

// Audio
CE_SDL_FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice, 0,
               (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                int allowed_changes),
               (device, iscapture, desired, obtained, allowed_changes))
CE_SDL_FORWARD_VOID(SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
CE_SDL_FORWARD_VOID(SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
CE_SDL_FORWARD_VOID(SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev))
CE_SDL_FORWARD_VOID(SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev))
CE_SDL_FORWARD(SDL_RWops*, SDL_RWFromConstMem, nullptr, (const void* mem, int size), (mem, size))
CE_SDL_FORWARD(SDL_AudioSpec*, SDL_LoadWAV_RW, nullptr,
               (SDL_RWops * src, int freesrc, SDL_AudioSpec* spec, Uint8** audio_buf, Uint32* audio_len),
               (src, freesrc, spec, audio_buf, audio_len))
CE_SDL_FORWARD_VOID(SDL_FreeWAV, (Uint8 * audio_buf), (audio_buf))
CE_SDL_FORWARD(int, SDL_BuildAudioCVT, -1,
               (SDL_AudioCVT * cvt, SDL_AudioFormat src_format, Uint8 src_channels, int src_rate,
                SDL_AudioFormat dst_format, Uint8 dst_channels, int dst_rate),
               (cvt, src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate))
CE_SDL_FORWARD(int, SDL_ConvertAudio, -1, (SDL_AudioCVT * cvt), (cvt))
