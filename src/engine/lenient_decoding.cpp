#include "engine/lenient_decoding.h"

#include <cmath>
#include <limits>

namespace panefit::decoding {

std::optional<bool> boolean(const nlohmann::json& j, const Decoder&)
{
    if (!j.is_boolean())
        return std::nullopt;
    return j.get<bool>();
}

std::optional<std::string> text(const nlohmann::json& j, const Decoder&)
{
    if (!j.is_string())
        return std::nullopt;
    return j.get<std::string>();
}

std::optional<std::int64_t> integer(const nlohmann::json& j, const Decoder&)
{
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_integer())
        return j.get<std::int64_t>();
    return std::nullopt;
}

std::optional<int> int32(const nlohmann::json& j, const Decoder& d)
{
    auto value = integer(j, d);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<double> number(const nlohmann::json& j, const Decoder&)
{
    if (!j.is_number())
        return std::nullopt;
    double value = j.get<double>();
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

const nlohmann::json* find(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end())
        return nullptr;
    return &*it;
}

Entry entry(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* value = find(object, key);
    if (!value)
        return Entry::absent;
    return value->is_null() ? Entry::null : Entry::present;
}

} // namespace panefit::decoding
