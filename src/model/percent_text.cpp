/*
 * Converts between the fractions the model holds and the whole percents the user reads and types.
 * A submitted text is parsed and clamped to a fraction, handed to the host's commit, and the value
 * is then read again to decide whether the box needs a corrected text.
 */
#include "model/percent_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace panefit {

std::string percentText(double fraction)
{
    // For example, 0.125 becomes 12.5 and shows as "13".
    const double percent = std::round(fraction * 100);
    // Beyond 2^62 the whole number has no exact text worth showing in a percent box.
    if (!std::isfinite(percent) || std::abs(percent) > 4.6e18)
        return "\u2013";
    return std::to_string(static_cast<long long>(percent));
}

std::string sizeText(double width, double height)
{
    return percentText(width) + "% \u00D7 " + percentText(height) + "%";
}

std::optional<double> readPercent(std::string_view text, bool percentSigns)
{
    std::string s(text);
    if (percentSigns)
        std::erase(s, '%');
    std::string_view rest = s;
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // from_chars reads no sign of its own before a hexadecimal number, nor a "+" at all.
    if (rest.empty() || rest.front() == '+' || rest.front() == '-')
        return std::nullopt;
    auto format = std::chars_format::general;
    // "0x1F" reads as 31 percent. A bare "0x" stays decimal, where parsing stops at the "x" and
    // the text is refused.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        rest.remove_prefix(2);
        format = std::chars_format::hex;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
    // Too large or too small for a double still reads (as infinity or zero); anything left over
    // does not.
    if (end != rest.data() + rest.size() || (ec != std::errc{} && ec != std::errc::result_out_of_range))
        return std::nullopt;
    // from_chars leaves the value untouched when out of range, so the exponent's sign tells the
    // direction: "1e400" becomes infinity and ends as 1, "1e-400" becomes 0.
    if (ec == std::errc::result_out_of_range) {
        const std::size_t exponent = rest.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < rest.size() && rest[exponent + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    if (std::isnan(value))
        return std::nullopt;
    if (negative)
        value = -value;
    const double fraction = value / 100;
    // "-3" gives -0.03 and is held at 0; "250" gives 2.5 and is held at 1.
    if (fraction <= 0)
        return 0.0;
    return std::min(fraction, 1.0);
}

std::optional<std::string> heldText(std::optional<double> before, std::optional<double> after, double typed)
{
    // With 0.05 before and after and 0 typed, the result is "5"; with 0.5 throughout it is
    // nothing, so the typed text stays.
    if (!after || before != after || *after == typed)
        return std::nullopt;
    return percentText(*after);
}

std::optional<std::string> submitPercent(std::string_view text, bool percentSigns,
                                         const std::function<void(double)>& commit,
                                         const std::optional<double>& value)
{
    const std::optional<double> fraction = readPercent(text, percentSigns);
    if (!fraction || !commit)
        return std::nullopt;
    // A copy, because `value` is a reference that commit may change; heldText needs both states.
    const std::optional<double> before = value;
    commit(*fraction);
    return heldText(before, value, *fraction);
}

} // namespace panefit
