#pragma once

// Status numbers of window access. They keep the values that Panefit's messages show
// ("could not set position (AXError -25204)"), so a status reads the same on every backend.

#include <cstdint>
#include <optional>

namespace panefit {

using AXError = std::int32_t;

namespace ax {
inline constexpr AXError success = 0;
// A request failed for a reason the backend cannot name more precisely.
inline constexpr AXError failure = -25200;
// The element does not exist (any more), or the attribute is not settable on it.
inline constexpr AXError illegalArgument = -25201;
inline constexpr AXError invalidElement = -25202;
// The application did not answer within the messaging timeout.
inline constexpr AXError cannotComplete = -25204;
// The element has no value for the attribute asked for.
inline constexpr AXError noValue = -25212;
} // namespace ax

// A typed read: `status` tells an error from success, and on success `value` may still be
// empty when the element has no such value (or a value of another type).
template <typename T>
struct Read {
    AXError status = ax::success;
    std::optional<T> value;

    bool ok() const { return status == ax::success && value.has_value(); }
};

} // namespace panefit
