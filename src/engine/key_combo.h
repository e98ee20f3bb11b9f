#pragma once

// A keyboard shortcut as Panefit stores, compares, shows and registers it: one key, by the
// 16-bit virtual key code of the ANSI keyboard layout (0 is A, 36 Return, 123-126 the arrows),
// and the held modifiers as the bits below. The stored form keeps these numbers on every
// platform; the hot-key backend translates them to its own keys.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace panefit {

struct KeyCombo {
    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t control = 0x40000;
    static constexpr std::uint64_t option = 0x80000;
    static constexpr std::uint64_t command = 0x100000;
    static constexpr std::uint64_t modifierMask = 0x1E0000;

    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;

    KeyCombo() = default;
    // Keeps only the four modifier bits; caps lock and other flags are dropped.
    KeyCombo(std::uint16_t keyCode, std::uint64_t modifiers);
    // Exactly as stored, without masking.
    static KeyCombo raw(std::uint16_t keyCode, std::uint64_t modifiers);

    // One glyph per held modifier (⌃ ⌥ ⇧ ⌘, always in that order), then the key's name.
    std::vector<std::string> parts() const;
    // The key alone as an application-menu key equivalent; "" when it has none.
    std::string keyEquivalent() const;
    // The name of a key code; "key " + the code for unnamed keys.
    static std::string keyName(std::uint16_t keyCode);

    // {"keyCode": n, "modifiers": m}.
    nlohmann::ordered_json toJson() const;
    // Nothing unless both keys hold integers in range (key code 0...65535, modifiers >= 0).
    static std::optional<KeyCombo> fromJson(const nlohmann::json& j);

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

std::ostream& operator<<(std::ostream& os, const KeyCombo& k);

} // namespace panefit

template <>
struct std::hash<panefit::KeyCombo> {
    std::size_t operator()(const panefit::KeyCombo& k) const noexcept
    {
        return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(k.keyCode) << 48) ^ k.modifiers);
    }
};
