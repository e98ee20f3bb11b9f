#pragma once

// The keyboard of the simulated desktop: the keycodes of an X server's evdev US keyboard mapped to
// their unshifted keysyms, which tests may change key by key (another layout, a key taken away).

#include "platform/keyboard_map.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace panefit::sim {

class SimKeyboardMap final : public KeyboardMap {
public:
    // The US layout of Xvfb and most PCs (keycode 10 is "1", 23 Tab, 37 Control_L, 38 "a").
    SimKeyboardMap();

    std::optional<std::uint16_t> keyCode(std::uint32_t scanCode) override;

    // The key `scanCode` gives `keysym` unshifted and `shifted` with Shift from now on (0: no
    // such symbol; both 0 take the key away).
    void setKeysyms(std::uint32_t scanCode, std::uint32_t keysym, std::uint32_t shifted = 0);
    // The keycode that gives `keysym` unshifted; 0 when no key does.
    std::uint32_t scanCode(std::uint32_t keysym) const;
    // Every lookup fails, as while the keyboard map cannot be read.
    void setReadable(bool readable) { m_readable = readable; }

private:
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> m_keysyms;
    bool m_readable = true;
};

} // namespace panefit::sim
