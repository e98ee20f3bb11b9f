#pragma once

// The identity of a layout or a pane: a 128-bit UUID, written in its 36-character text form in
// upper case and read in either case. New ones are random (version 4); code that makes them takes
// a UuidSource so tests can hand out predictable ones.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace panefit {

class Uuid {
public:
    // The nil UUID (all zero bits).
    Uuid() = default;
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : m_bytes(bytes) {}

    // A fresh version-4 UUID from the system's random source.
    static Uuid random();
    // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in hexadecimal digits of either case; nothing for
    // any other text (no braces, no surrounding blanks).
    static std::optional<Uuid> parse(std::string_view text);

    // The 36-character form in upper case.
    std::string text() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

// Where new identifiers come from; Uuid::random unless a test needs them predictable.
using UuidSource = std::function<Uuid()>;

std::ostream& operator<<(std::ostream& os, const Uuid& id);

} // namespace panefit

template <>
struct std::hash<panefit::Uuid> {
    std::size_t operator()(const panefit::Uuid& id) const noexcept
    {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        for (int i = 0; i < 8; ++i) {
            a = (a << 8) | id.bytes()[i];
            b = (b << 8) | id.bytes()[i + 8];
        }
        return std::hash<std::uint64_t>{}(a ^ (b * 0x9e3779b97f4a7c15ULL));
    }
};
