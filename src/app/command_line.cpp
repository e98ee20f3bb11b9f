/*
 * Copies the arguments into owned strings once, so that looking up a flag or an option is a plain
 * search from the front and needs argv no more. Reading a number is separate and static: the
 * caller hands integer() the text value() returned.
 */
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace panefit {

CommandLine::CommandLine(int argc, const char* const* argv)
{
    // A null entry becomes an empty argument, because building a string from a null pointer is
    // undefined.
    for (int i = 1; i < argc; ++i)
        m_arguments.emplace_back(argv[i] ? argv[i] : "");
}

bool CommandLine::has(std::string_view flag) const
{
    return std::find(m_arguments.begin(), m_arguments.end(), flag) != m_arguments.end();
}

std::optional<std::string> CommandLine::value(std::string_view option) const
{
    const auto first = std::find(m_arguments.begin(), m_arguments.end(), option);
    if (first == m_arguments.end() || first + 1 == m_arguments.end())
        return std::nullopt;
    return *(first + 1);
}

std::optional<int> CommandLine::integer(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars alone would take a "-" but not a "+", and no sign may follow the one read here.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Read wider than int so that "-2147483648" passes: 2147483648 fits here, is negated, and only
    // then meets the range check. Digits beyond even this width make from_chars report an error.
    long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace panefit
