// The same rule as the X11 keyboard map: the symbol a key gives without modifiers in the first
// group, else the one it gives with Shift.

#include "platform/kwin/kwin_keyboard_map.h"

#include "platform/key_symbols.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <fstream>

namespace panefit::kwin {

namespace {

// Strips blanks at both ends, and the carriage return that getline leaves on a CRLF line. Blank
// input returns early, so the later search for the last non-blank character cannot fail.
std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

// Goes through the file once, and a key that is repeated keeps its last value. An unreadable file
// runs no loop turn and gives the empty names.
KeyboardLayoutNames readKxkbrc(const std::string& path)
{
    std::ifstream in(path);
    KeyboardLayoutNames names;
    bool inLayout = false;
    // Stays true when there is no Use line. It is applied only at the return, so Use=false
    // discards names read before or after it.
    bool used = true;
    std::string line;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inLayout = line == "[Layout]";
            continue;
        }
        const auto eq = line.find('=');
        if (!inLayout || eq == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        if (key == "LayoutList")
            names.layouts = value;
        else if (key == "VariantList")
            names.variants = value;
        else if (key == "Model")
            names.model = value;
        else if (key == "Options")
            names.options = value;
        else if (key == "Use")
            used = value != "false";
    }
    return used ? names : KeyboardLayoutNames{};
}

std::string kxkbrcPath()
{
    // A variable that is set but empty counts as unset.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/kxkbrc";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/kxkbrc";
}

KWinKeyboardMap::KWinKeyboardMap(std::string kxkbrc)
    : m_path(std::move(kxkbrc)), m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
{
}

KWinKeyboardMap::~KWinKeyboardMap()
{
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

xkb_keymap* KWinKeyboardMap::keymap()
{
    KeyboardLayoutNames names = readKxkbrc(m_path);
    // m_names is empty before the first call, so that call builds a keymap even from empty names.
    // A failed build is remembered too: null comes back until the names change.
    if (m_names == names)
        return m_keymap;
    // Drops the map handed out by earlier calls, so callers must fetch it anew each time and not
    // keep the pointer.
    xkb_keymap_unref(m_keymap);
    m_keymap = nullptr;
    m_names = names;
    if (!m_context)
        return nullptr;
    // The pointers borrow from the local `names`, which must outlive the compile call below.
    auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    const xkb_rule_names rules{nullptr, orNull(names.model), orNull(names.layouts), orNull(names.variants),
                               orNull(names.options)};
    m_keymap = xkb_keymap_new_from_names(m_context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    return m_keymap;
}

namespace {

// The first symbol of a key at a level of the first group; 0 when there is none.
xkb_keysym_t symbolAt(xkb_keymap* map, xkb_keycode_t key, xkb_level_index_t level)
{
    const xkb_keysym_t* syms = nullptr;
    // A key without symbols at this level leaves nothing to index, so the count is checked before
    // syms[0] is read.
    return xkb_keymap_key_get_syms_by_level(map, key, 0, level, &syms) < 1 ? XKB_KEY_NoSymbol : syms[0];
}

} // namespace

std::optional<std::uint16_t> KWinKeyboardMap::keyCode(std::uint32_t scanCode)
{
    xkb_keymap* map = scanCode ? keymap() : nullptr;
    if (!map || scanCode < xkb_keymap_min_keycode(map) || scanCode > xkb_keymap_max_keycode(map))
        return std::nullopt;
    // The shifted symbol names keys whose plain one Panefit does not store: the digits of a
    // French keyboard ("&" plain, "1" shifted), a keypad key (KP_End plain, KP_1 with Num Lock).
    if (auto plain = keySymbols::keyCode(symbolAt(map, scanCode, 0)))
        return plain;
    return keySymbols::keyCode(symbolAt(map, scanCode, 1));
}

std::optional<qtKeys::KeyLevels> KWinKeyboardMap::levels(std::uint32_t keysym)
{
    xkb_keymap* map = keymap();
    // NoSymbol is refused because symbolAt gives it for keys with an empty level, and the scan
    // would match one of those.
    if (!map || keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    std::optional<qtKeys::KeyLevels> shifted;
    for (xkb_keycode_t key = xkb_keymap_min_keycode(map); key <= xkb_keymap_max_keycode(map); ++key) {
        const qtKeys::KeyLevels found{symbolAt(map, key, 0), symbolAt(map, key, 1)};
        if (found.plain == keysym)
            return found;
        // Only remembered, since a later key may still type the symbol plainly. On a French layout
        // "1" matches no plain level in the digit row, so the result is the key with "&" plain and
        // "1" shifted.
        if (found.shifted == keysym && !shifted)
            shifted = found;
    }
    return shifted;
}

} // namespace panefit::kwin
