#include "ui/settings/full_screen_safe_close.h"

namespace panefit {

bool FullScreenSafeClose::shouldClose(Window& window)
{
    if (!window.isFullScreen()) {
        m_pending = false;
        return true;
    }
    if (m_pending) {
        // Asked again while leaving: ask to leave again (it sets the state, so it cannot send the
        // window back into full screen) and keep waiting for the one exit.
        window.leaveFullScreen();
        return false;
    }
    m_recorder.record("window", window.title() + ": leaving full screen before it closes");
    m_pending = true;
    window.leaveFullScreen();
    // Some platforms have left full screen before the request returns.
    stateChanged(window);
    return false;
}

void FullScreenSafeClose::stateChanged(Window& window)
{
    if (!m_pending || window.isFullScreen())
        return;
    m_pending = false;
    window.closeSoon();
}

} // namespace panefit
