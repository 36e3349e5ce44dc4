// Whether the Wayland compositor named by the environment offers a seat (a pointer or keyboard to the
// user). SDL 2.26 makes no window without one: it crashes as it sets up the mouse.
#pragma once

namespace ce::host {

// True when the compositor is reached and advertises no wl_seat.
bool waylandLacksSeat();

}  // namespace ce::host
