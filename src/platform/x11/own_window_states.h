#pragma once

// Taskbar and pager presence of this program's own top-level windows, by the EWMH states
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER: what taskbars and pagers read to
// leave a window out. A window type alone (utility) does not keep every taskbar away.

#include <cstdint>

struct xcb_connection_t;

namespace panefit::x11 {

// Adds (`skip`) or removes both states on `window`, a top-level window of this connection. A
// window not yet mapped gets them in its _NET_WM_STATE property, which the window manager reads
// when it maps the window (Qt keeps states it finds there); a mapped one is asked of the window
// manager by a client message to the root window. Both are done, so a window being mapped
// right now cannot fall between the two.
void setSkipTaskbarAndPager(xcb_connection_t* connection, std::uint32_t window, bool skip);

} // namespace panefit::x11
