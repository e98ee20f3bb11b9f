#pragma once

// Reading documents that people may edit by hand, and that older or newer versions may have
// written, without giving up on a whole document for one bad value: a keyed value that cannot be
// read takes its default, a list element that cannot be read is skipped, and every such repair
// is counted. A store that sees a count above zero keeps a copy of the file before it carries on.
//
// A reader is any callable `std::optional<T>(const nlohmann::json&, const Decoder&)`: it gives
// the value, or nothing when the JSON value cannot be read as a T. Readers of nested values pass
// the decoder on, so every repair of one document lands in the same counter.
//
// Absent keys and nulls are never problems; only a value that is there and unreadable is.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace panefit {

// The number of repairs one read of a document needed. Every read makes a fresh one.
class DecodeProblems {
public:
    int count = 0;
    void note() { ++count; }
};

// What every reader receives. Without a counter a document reads the same, only uncounted.
struct Decoder {
    DecodeProblems* problems = nullptr;

    void noteProblem() const
    {
        if (problems)
            problems->note();
    }
};

// A list read leniently: the readable elements, in their order. Only ever read; documents write
// plain arrays.
template <typename T>
struct LossyArray {
    std::vector<T> elements;

    friend bool operator==(const LossyArray&, const LossyArray&) = default;
};

namespace decoding {

// The type a reader gives.
template <typename Read>
using ReadValue = typename std::invoke_result_t<Read&, const nlohmann::json&, const Decoder&>::value_type;

// The basic readers; each accepts its own JSON type only (nlohmann would silently turn true or
// 1.7 into 1, and "2" into nothing useful).
std::optional<bool> boolean(const nlohmann::json& j, const Decoder& d);
std::optional<std::string> text(const nlohmann::json& j, const Decoder& d);
// A JSON number whose value is a whole number within the range of std::int64_t. A hand-edited
// 1512.0 is 1512; 1.5, true and "1" are not integers.
std::optional<std::int64_t> integer(const nlohmann::json& j, const Decoder& d);
// The same, within the range of std::uint64_t (no negative values).
std::optional<std::uint64_t> unsignedInteger(const nlohmann::json& j, const Decoder& d);
// A JSON integer within the range of int.
std::optional<int> int32(const nlohmann::json& j, const Decoder& d);
// Any JSON number that is finite (a huge literal such as 1e999 is not: it could never be written
// back).
std::optional<double> number(const nlohmann::json& j, const Decoder& d);

enum class Entry { absent, null, present };

// Whether `object` has `key`, and whether it holds null there. A value that is not an object has
// no entries.
Entry entry(const nlohmann::json& object, std::string_view key);

// The value under `key`; nothing when there is no such key or `object` is not an object.
const nlohmann::json* find(const nlohmann::json& object, std::string_view key);

// Reads an array leniently: each element `read` cannot read is skipped and counted once (in
// addition to anything it counted itself). Nothing, and nothing counted, when `j` is not an
// array: the caller decides what that means.
template <typename Read>
std::optional<LossyArray<ReadValue<Read>>> lossyArray(const nlohmann::json& j, const Decoder& d, Read read)
{
    if (!j.is_array())
        return std::nullopt;
    LossyArray<ReadValue<Read>> result;
    result.elements.reserve(j.size());
    for (const auto& element : j) {
        if (auto value = read(element, d))
            result.elements.push_back(std::move(*value));
        else
            d.noteProblem();
    }
    return result;
}

// A reader of a LossyArray of what `read` reads.
template <typename Read>
auto lossyArrayOf(Read read)
{
    return [read](const nlohmann::json& j, const Decoder& d) { return lossyArray(j, d, read); };
}

// A reader of a whole array: nothing unless it is an array and every element is readable.
template <typename Read>
auto arrayOf(Read read)
{
    return [read](const nlohmann::json& j, const Decoder& d) -> std::optional<std::vector<ReadValue<Read>>> {
        if (!j.is_array())
            return std::nullopt;
        std::vector<ReadValue<Read>> out;
        out.reserve(j.size());
        for (const auto& element : j) {
            auto value = read(element, d);
            if (!value)
                return std::nullopt;
            out.push_back(std::move(*value));
        }
        return out;
    };
}

// A keyed value with a default: absent or null gives the default silently; a value `read`
// cannot read gives the default and counts one problem.
template <typename Read>
ReadValue<Read> lenient(const nlohmann::json& object, std::string_view key, ReadValue<Read> defaultValue,
                        const Decoder& d, Read read)
{
    const nlohmann::json* value = find(object, key);
    if (!value || value->is_null())
        return defaultValue;
    if (auto parsed = read(*value, d))
        return std::move(*parsed);
    d.noteProblem();
    return defaultValue;
}

// The same for a value whose default is nothing.
template <typename Read>
std::optional<ReadValue<Read>> lenientOptional(const nlohmann::json& object, std::string_view key,
                                               const Decoder& d, Read read)
{
    const nlohmann::json* value = find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    auto result = read(*value, d);
    if (!result)
        d.noteProblem();
    return result;
}

} // namespace decoding

} // namespace panefit
