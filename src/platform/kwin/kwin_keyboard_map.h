#pragma once

// The keyboard map on a KWin session: which stored key a physical key is. Qt gives a key event's
// native scan code as the XKB keycode (the kernel's code plus 8), as on X11; the symbols come from
// the keymap of the layout KWin uses, which it reads from the user's kxkbrc.

#include "platform/keyboard_map.h"
#include "platform/kwin/qt_key_codes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace panefit::kwin {

// The names KWin builds its keymap from. Empty fields take the keyboard library's defaults
// (the XKB_DEFAULT_* variables, else a US keyboard), as KWin's do.
struct KeyboardLayoutNames {
    std::string model;
    std::string layouts;  // comma-separated, the first being the keyboard's first group
    std::string variants; // comma-separated, one for each layout
    std::string options;

    bool operator==(const KeyboardLayoutNames&) const = default;
};

// The [Layout] group of a kxkbrc file; empty names when the file cannot be read, has no such
// group, or says the layouts are not in use (Use=false).
KeyboardLayoutNames readKxkbrc(const std::string& path);

// The kxkbrc KWin reads: $XDG_CONFIG_HOME/kxkbrc, else ~/.config/kxkbrc.
std::string kxkbrcPath();

class KWinKeyboardMap final : public KeyboardMap {
public:
    // Follows the file at `kxkbrc`: it is read again on every call, and the keymap is built again
    // when the names in it changed.
    explicit KWinKeyboardMap(std::string kxkbrc = kxkbrcPath());
    ~KWinKeyboardMap() override;
    KWinKeyboardMap(const KWinKeyboardMap&) = delete;
    KWinKeyboardMap& operator=(const KWinKeyboardMap&) = delete;

    std::optional<std::uint16_t> keyCode(std::uint32_t scanCode) override;

    // What the key that carries `keysym` types plainly and with Shift: the first key that types it
    // plainly, else the first that types it with Shift. Nothing when no key has it, or while the
    // keyboard's map cannot be read.
    std::optional<qtKeys::KeyLevels> levels(std::uint32_t keysym);

private:
    xkb_keymap* keymap();

    std::string m_path;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    std::optional<KeyboardLayoutNames> m_names; // those m_keymap was built from
};

} // namespace panefit::kwin
