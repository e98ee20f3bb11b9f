#pragma once

// What the fuzz targets share: a check that stops the run with the broken property (libFuzzer
// then keeps the input; the replay test fails), and identifiers that come out the same on every
// run, so a failing input fails the same way again.

#include "engine/uuid.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#define FUZZ_CHECK(condition, what)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, what);                                    \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace panefit::fuzz {

// The n-th identifier handed out carries n in its last eight bytes and `tag` in its first.
inline UuidSource countingUuids(std::uint8_t tag)
{
    auto next = std::make_shared<std::uint64_t>(0);
    return [next, tag] {
        std::array<std::uint8_t, 16> bytes{};
        bytes[0] = tag;
        const std::uint64_t n = ++*next;
        for (int i = 0; i < 8; ++i)
            bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
        return Uuid{bytes};
    };
}

} // namespace panefit::fuzz
