// The device shell: the desktop under the windows, the task bar and its notification area.
#pragma once

namespace ce::shell {

// Hands the window manager the shell's part: drawing the desktop and task bar, taps on the bar, and the
// icons of a window that goes. At every device start, as the window manager starts afresh.
void installTaskBar();

}  // namespace ce::shell
