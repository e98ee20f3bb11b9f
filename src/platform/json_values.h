#pragma once

// Reading single values out of JSON that another program wrote (a backend's agent, a compositor's
// answer) or that people may have edited (the stores' lenient decoding builds on these): each
// reader accepts its own JSON type only and gives nothing for anything else, so a wrong type never
// turns into a plausible value (nlohmann would make true or 1.7 into 1).

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace panefit::jsonValues {

// The value under `key`; nothing when there is no such key or `object` is not an object.
inline const nlohmann::json* find(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

inline std::optional<bool> boolean(const nlohmann::json& j)
{
    if (!j.is_boolean())
        return std::nullopt;
    return j.get<bool>();
}

inline std::optional<std::string> text(const nlohmann::json& j)
{
    if (!j.is_string())
        return std::nullopt;
    return j.get<std::string>();
}

// Any finite JSON number.
inline std::optional<double> number(const nlohmann::json& j)
{
    if (!j.is_number())
        return std::nullopt;
    const double value = j.get<double>();
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// A whole number within [low, high] (script engines send every number as a double: 12.0 is 12).
inline std::optional<std::int64_t> wholeNumber(const nlohmann::json& j, std::int64_t low, std::int64_t high)
{
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(high))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < low || v > high)
            return std::nullopt;
        return v;
    }
    if (j.is_number_float()) {
        const double v = j.get<double>();
        // 2^53: beyond it a double holds no odd numbers, and the bounds given are far inside it.
        if (!std::isfinite(v) || std::trunc(v) != v || v < static_cast<double>(low) || v > static_cast<double>(high))
            return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

// A whole number within the range of int.
inline std::optional<int> int32(const nlohmann::json& j)
{
    auto v = wholeNumber(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!v)
        return std::nullopt;
    return static_cast<int>(*v);
}

// A whole number from 0 to 2^53 (the largest a script engine's number holds exactly).
inline std::optional<std::uint64_t> count(const nlohmann::json& j)
{
    auto v = wholeNumber(j, 0, std::int64_t{1} << 53);
    if (!v)
        return std::nullopt;
    return static_cast<std::uint64_t>(*v);
}

} // namespace panefit::jsonValues
