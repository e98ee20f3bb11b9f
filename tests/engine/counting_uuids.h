#pragma once

// Predictable identifiers for tests: uuid(tag, n) is the n-th id a CountingUuids(tag) hands out
// (from 1), so a test can name the fresh id an operation will give.

#include "engine/uuid.h"

#include <memory>

namespace panefit::testing {

inline Uuid uuid(std::uint8_t tag, std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = tag;
    bytes[15] = n;
    return Uuid{bytes};
}

inline UuidSource countingUuids(std::uint8_t tag)
{
    auto next = std::make_shared<std::uint8_t>(0);
    return [next, tag] { return uuid(tag, ++*next); };
}

} // namespace panefit::testing
