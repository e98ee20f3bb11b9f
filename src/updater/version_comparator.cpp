/*
 * Compares two version texts by cutting both into tokens and walking them side by side. The first
 * pair that differs in kind or content decides; if the shared part is equal, the rest of the
 * longer text does. The tokens are views into the caller's texts, so nothing is copied and they
 * are valid only during the comparison.
 */
#include "updater/version_comparator.h"

#include <algorithm>
#include <vector>

namespace panefit::versions {

namespace {

// The values are the ranking that compare uses when two kinds meet, so renumbering them changes
// the order of versions.
enum class Kind { letters = 0, separator = 1, number = 2 };

struct Token {
    Kind kind;
    std::string_view text;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Anything that is neither a digit nor a separator, UTF-8 bytes included, counts as a letter.
bool isSeparator(char c) { return c == '.' || c == '-' || c == '_' || c == ' ' || c == '+' || c == ','; }

Kind kindOf(char c)
{
    if (isDigit(c))
        return Kind::number;
    return isSeparator(c) ? Kind::separator : Kind::letters;
}

std::vector<Token> tokens(std::string_view text)
{
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const Kind kind = kindOf(text[i]);
        std::size_t end = i + 1;
        // A separator stays a token of its own, so "1..2" has four tokens and "1.2" three.
        if (kind != Kind::separator) {
            while (end < text.size() && kindOf(text[end]) == kind)
                ++end;
        }
        out.push_back({kind, text.substr(i, end - i)});
        i = end;
    }
    return out;
}

// Text comparison may return any positive or negative number, while callers of compare test for
// exactly -1.
int sign(int v) { return (v > 0) - (v < 0); }

// Works on the digits without converting them, so no length can overflow. Once leading zeros are
// gone, more digits mean a larger number, and for equal lengths text order is number order. One
// digit is kept, so "000" equals "0".
int compareNumbers(std::string_view a, std::string_view b)
{
    while (a.size() > 1 && a.front() == '0')
        a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0')
        b.remove_prefix(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
}

// The longer text's remainder decides: a number makes it newer, letters older.
int remainder(const std::vector<Token>& rest, std::size_t from)
{
    for (std::size_t i = from; i < rest.size(); ++i) {
        if (rest[i].kind == Kind::number)
            return 1;
        if (rest[i].kind == Kind::letters)
            return -1;
    }
    return 0;
}

} // namespace

int compare(std::string_view a, std::string_view b)
{
    const std::vector<Token> ta = tokens(a);
    const std::vector<Token> tb = tokens(b);
    const std::size_t common = std::min(ta.size(), tb.size());
    for (std::size_t i = 0; i < common; ++i) {
        const Token& x = ta[i];
        const Token& y = tb[i];
        // "1.0b2" against "1.0.1" is settled at the fourth token: letters rank below a separator,
        // so the result is -1.
        if (x.kind != y.kind)
            return static_cast<int>(x.kind) < static_cast<int>(y.kind) ? -1 : 1;
        int order = 0;
        if (x.kind == Kind::number)
            order = compareNumbers(x.text, y.text);
        else if (x.kind == Kind::letters)
            order = sign(x.text.compare(y.text));
        if (order != 0)
            return order;
    }
    if (ta.size() > common)
        return remainder(ta, common);
    // The remainder is judged from b's side, hence the minus: "1.0" against "1.0b2" leaves "b",
    // which gives -1 and becomes 1.
    if (tb.size() > common)
        return -remainder(tb, common);
    return 0;
}

} // namespace panefit::versions
