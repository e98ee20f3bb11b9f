/*
 * Reads single JSON values strictly by type and gives nothing where a value does not fit, leaving
 * the default and the counting of the repair to the caller. The readers ignore their decoder,
 * which is there to match the call that the list and keyed readers make.
 */
#include "engine/lenient_decoding.h"

#include "platform/json_values.h"

#include <cmath>
#include <limits>

namespace panefit::decoding {

std::optional<bool> boolean(const nlohmann::json& j, const Decoder&) { return jsonValues::boolean(j); }

std::optional<std::string> text(const nlohmann::json& j, const Decoder&) { return jsonValues::text(j); }

namespace {

// A float that holds a whole number inside [low, high): the bounds are powers of two, so they
// are exact as doubles, where the integer types' maximum values are not.
bool wholeWithin(double value, double low, double high)
{
    // Runs before the callers' casts, since converting a double outside the integer's range is
    // undefined. 1512.0 passes; 1.5 truncates to 1 and fails.
    return std::isfinite(value) && std::trunc(value) == value && value >= low && value < high;
}

constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;

} // namespace

std::optional<std::int64_t> integer(const nlohmann::json& j, const Decoder&)
{
    // Tested first because is_number_integer also holds for unsigned values, and reading
    // 9223372036854775808 as signed would wrap to a negative number.
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_integer())
        return j.get<std::int64_t>();
    if (j.is_number_float()) {
        const double value = j.get<double>();
        if (wholeWithin(value, -twoTo63, twoTo63))
            return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> unsignedInteger(const nlohmann::json& j, const Decoder&)
{
    if (j.is_number_unsigned())
        return j.get<std::uint64_t>();
    if (j.is_number_integer()) {
        const auto value = j.get<std::int64_t>();
        // Parsed text is stored as signed only when negative, but JSON built in code may hold a
        // signed 5, which is kept.
        if (value < 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(value);
    }
    if (j.is_number_float()) {
        const double value = j.get<double>();
        if (wholeWithin(value, 0.0, twoTo64))
            return static_cast<std::uint64_t>(value);
    }
    return std::nullopt;
}

std::optional<int> int32(const nlohmann::json& j, const Decoder&) { return jsonValues::int32(j); }

std::optional<double> number(const nlohmann::json& j, const Decoder&) { return jsonValues::number(j); }

const nlohmann::json* find(const nlohmann::json& object, std::string_view key)
{
    return jsonValues::find(object, key);
}

Entry entry(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* value = find(object, key);
    // Tested before the dereference; a JSON null is a found value, so its pointer is not null.
    if (!value)
        return Entry::absent;
    return value->is_null() ? Entry::null : Entry::present;
}

} // namespace panefit::decoding
