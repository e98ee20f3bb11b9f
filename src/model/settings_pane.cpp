#include "model/settings_pane.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace panefit::settingsPane {

namespace {

struct Texts {
    std::string_view rawValue;
    std::string_view title;
    std::string_view symbol;
    std::string_view subtitle;
};

const Texts& texts(SettingsPane pane)
{
    static constexpr std::array<Texts, 5> table{{
        {"general", "General", "gearshape", "Set appearance, window spacing, startup, and taskbar presence."},
        {"shortcuts", "Shortcuts", "keyboard", "Choose a preset or record a shortcut for each placement."},
        {"layouts", "Layouts", "rectangle.split.3x1", "Capture a desk arrangement and bind its panes to apps."},
        {"tremorLog", "Redoza Red", "waveform.path.ecg", "Review recent moves and the reasons a window refused one."},
        {"about", "About", "info.circle", "Check for updates, replay the tour, and find your data."},
    }};
    return table.at(static_cast<std::size_t>(pane));
}

// Lower case, then only the user-perceived characters that begin with a letter. Whole characters
// are kept or dropped: dropping a combining accent on its own would turn "é" (as e + U+0301) into
// a plain "e" and make a different word name a pane.
icu::UnicodeString key(std::string_view text)
{
    icu::UnicodeString lower = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    lower.toLower(icu::Locale::getRoot());

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    icu::UnicodeString result;
    if (U_FAILURE(status) || !characters)
        return result; // no break data: the text names nothing rather than the wrong pane
    characters->setText(lower);
    int32_t start = characters->first();
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; start = end, end = characters->next()) {
        if (u_isalpha(lower.char32At(start)))
            result.append(lower, start, end - start);
    }
    return result;
}

icu::UnicodeString utf16(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

} // namespace

std::string_view rawValue(SettingsPane pane) { return texts(pane).rawValue; }
std::string_view title(SettingsPane pane) { return texts(pane).title; }
std::string_view symbol(SettingsPane pane) { return texts(pane).symbol; }
std::string_view subtitle(SettingsPane pane) { return texts(pane).subtitle; }

std::optional<SettingsPane> fromRawValue(std::string_view text)
{
    for (SettingsPane pane : allCases) {
        if (rawValue(pane) == text)
            return pane;
    }
    return std::nullopt;
}

std::optional<SettingsPane> named(std::string_view text)
{
    const icu::UnicodeString wanted = key(text);
    for (SettingsPane pane : allCases) {
        if (utf16(rawValue(pane)).toLower(icu::Locale::getRoot()) == wanted)
            return pane;
        if (key(title(pane)) == wanted)
            return pane;
    }
    return std::nullopt;
}

} // namespace panefit::settingsPane

namespace panefit {

std::ostream& operator<<(std::ostream& os, SettingsPane pane) { return os << settingsPane::rawValue(pane); }

} // namespace panefit
