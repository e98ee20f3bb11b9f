#pragma once

// The program's arguments as it was started, read the one way every option is read. An option is
// only ever a whole argument equal to its text, case included: no "--name=value" form, no short
// form. A flag is present when any argument equals it. A valued option takes the argument right
// after its first occurrence, unchanged even when it looks like an option itself; when that first
// occurrence is the last argument the option is absent, and later occurrences are never read.
//
// Built from a copy of argv taken before Qt sees it, since Qt removes its own options ("--style",
// "--reverse", ...) wherever they stand, values of ours included.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panefit {

class CommandLine {
public:
    CommandLine() = default;
    // The arguments after the program path.
    explicit CommandLine(std::vector<std::string> arguments) : m_arguments(std::move(arguments)) {}
    // argv as main() got it; the program path, argv[0], is no argument.
    CommandLine(int argc, const char* const* argv);

    bool has(std::string_view flag) const;
    std::optional<std::string> value(std::string_view option) const;

    const std::vector<std::string>& arguments() const { return m_arguments; }

    // A signed decimal integer within 32 bits: an optional "+" or "-", then ASCII digits only,
    // the whole text; nothing for anything else ("", "+", " 7", "7 ", "0x10", "2147483648").
    static std::optional<int> integer(std::string_view text);

private:
    std::vector<std::string> m_arguments;
};

} // namespace panefit
