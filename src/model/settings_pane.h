#pragma once

// The pages of the settings window, in rail order, with their names, symbols and one-line
// subtitles, and the lookup that turns free text (a link's path, a remembered pane) into one.

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace panefit {

enum class SettingsPane { general, shortcuts, layouts, tremorLog, about };

namespace settingsPane {

// The five panes in the order of the rail and of the lookup by name.
inline constexpr std::array<SettingsPane, 5> allCases{
    SettingsPane::general, SettingsPane::shortcuts, SettingsPane::layouts, SettingsPane::tremorLog,
    SettingsPane::about};

// "general", "shortcuts", "layouts", "tremorLog", "about".
std::string_view rawValue(SettingsPane pane);
// The pane whose raw value is exactly `text` (same letters, same case), or nothing.
std::optional<SettingsPane> fromRawValue(std::string_view text);

// The name shown in the rail and the page head ("Redoza Red").
std::string_view title(SettingsPane pane);
// The symbol drawn beside the title in the rail ("gearshape").
std::string_view symbol(SettingsPane pane);
// The sentence of the page's closing line.
std::string_view subtitle(SettingsPane pane);

// The pane that free text names, or nothing. The text is lower-cased and reduced to its letters
// (a character is kept whole, marks included, when it begins with a letter; everything else is
// dropped), then compared with each pane's raw value and, failing that, its title reduced the
// same way. So "Redoza-Red", "REDOZA RED" and "tremorlog" all name tremorLog, "general2" names
// general, and "Ge\u0301neral" (an accented e, however it is encoded) names nothing.
std::optional<SettingsPane> named(std::string_view text);

} // namespace settingsPane

std::ostream& operator<<(std::ostream& os, SettingsPane pane);

} // namespace panefit
