#pragma once

// The machine texts of hot-key registration and of the placement road: what the "hotkeys",
// "move" and "refused" diagnostics lines and the refusal activity entries say.

#include "engine/key_combo.h"
#include "engine/window_manager.h"
#include "platform/workspace.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace panefit::hotKeyTexts {

// `owner` + " " + the combination as people read it everywhere else ("Ctrl+Alt+→") + " (status "
// + status + ")".
std::string refusal(const std::string& owner, const KeyCombo& combo, std::int32_t status);
// What a registration's status number means, for a person: "refused by another program (status
// -9878)", and so on for the other numbers.
std::string statusText(std::int32_t status);
// "registered <accepted> of <count>", then "; refused by another program: " and the refusals
// joined with ", " when there are any.
std::string registeredDetail(std::size_t count, const std::vector<std::string>& refusals);

// "<placement> <app> → <width>×<height>", the sizes as whole numbers with the fraction dropped;
// a size that is not a finite number shows as "?"; then " (" + the record's detail + ")" when the
// window did not land on its target.
std::string moveDetail(const MoveRecord& record);
// A whole number with the fraction dropped, or "?" for a value that is not finite or too large
// to be a size.
std::string wholeNumber(double value);

// "no focused window", then the application in front in parentheses when there is one: its name,
// else its id. Nothing is put in for an application nobody can name.
std::string noWindowDetail(const std::optional<RunningApp>& front);

// The reason a refusal entry gives, from the window manager's message: "is in full screen",
// "did not answer (it may be busy)", "the window manager kept the window where it was" or
// "would not let its window move".
std::string refusalReason(const std::string& message);

} // namespace panefit::hotKeyTexts
