// What the device needs from the machine it runs on: a screen to show, input, and audio.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdi/surface.h"

namespace ce::host {

struct InputEvent {
    // DisplayLost: the window's display ended (a logout); the host shows nothing from then on.
    enum class Kind { StylusDown, StylusMove, StylusUp, KeyDown, KeyUp, Char, Quit, DisplayLost };
    Kind kind;
    int x = 0, y = 0;      // screen pixels, for stylus events
    uint32_t vk = 0;       // virtual key, for key events
    char16_t ch = 0;       // for Char
};

// Audio output: the host mixes one clip at a time (the device plays one sound at a time).
struct AudioClip {
    std::vector<int16_t> samples;   // interleaved
    int channels = 1;
    int rate = 22050;
};

// The SDL host's window: its size factor and where it goes.
struct WindowOptions {
    int scale = 0;          // whole factor; 0: 2, or less when that does not fit the host's screen
    bool placed = false;    // a remembered position (x, y) on the desktop; otherwise centred
    int x = 0, y = 0;
    std::function<void(int x, int y)> moved;   // told where the window is whenever it moves (host thread)
};

class Host {
public:
    virtual ~Host() = default;
    // Shows the screen after `dirty` (screen pixels) changed.
    virtual void present(const gdi::Surface& screen, const RECT& dirty) = 0;
    // A file descriptor that becomes readable when input is waiting; -1 when the host never has input.
    virtual int wakeFd() = 0;
    // Takes the waiting input events.
    virtual void takeInput(std::vector<InputEvent>& out) = 0;
    // Brings the host window to the front (a program raised one of its windows).
    virtual void raise() = 0;
    // Names the program in front in the window's title, and shows its icon (w * h pixels 0xAARRGGBB).
    virtual void setProgram(const std::u16string& name, int w, int h, const std::vector<uint32_t>& icon) {
        (void)name, (void)w, (void)h, (void)icon;
    }
    // Shows the wait cursor while `wait` is set.
    virtual void setWaitCursor(bool wait) = 0;
    // Plays `clip` (replacing any clip playing), looped or once; null stops.
    virtual void play(std::shared_ptr<const AudioClip> clip, bool loop) = 0;
    // True while a clip is audible (a clip played once ends by itself).
    virtual bool playing() = 0;
    // The clip playing looped, or null: carried to the next host when the host changes.
    virtual std::shared_ptr<const AudioClip> loopingClip() = 0;
    // Puts text on the host clipboard and reads it back; empty when the host has none.
    virtual void setClipboardText(const std::u16string& text) = 0;
    virtual bool clipboardText(std::u16string& out) = 0;
    // Records from the host microphone; false when there is none.
    virtual bool startRecording(int rate, int channels) = 0;
    virtual std::vector<int16_t> stopRecording() = 0;
    virtual const char* name() const = 0;
    // A person may be at this host (a window, or a speaker): the desktop is told about alarms.
    virtual bool attended() const { return true; }
};

// Creates the host named by `kind`: "sdl" (null when no display can be opened), "headless" (silent) or
// "headless-audible" (no screen, but the sound plays on the host's output).
std::unique_ptr<Host> createHost(const std::string& kind, int screenWidth, int screenHeight,
                                 const WindowOptions& options = {});

}  // namespace ce::host
