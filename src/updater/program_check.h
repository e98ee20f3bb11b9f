#pragma once

// Whether the program an update brings can run on this computer, asked before that version is
// made the current one: a signed archive can still hold a program cut short, a script, or one
// built for another kind of processor, and switching to it would leave a copy that cannot start.
// Blocking: the engine runs it on its worker thread.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace panefit::programCheck {

// The option that makes the program print its version line and end at once, before it looks for
// another copy or a display.
inline constexpr std::string_view versionOption = "--version";
// What that line begins with: "Panefit 0.2.0 (2)".
inline constexpr std::string_view versionAnswerPrefix = "Panefit ";

// Why the program at `program` cannot run here, as a sentence a person reads; nothing when it can.
// It must be a non-empty executable regular file in the format of the running program (ELF of
// the same class, byte order and processor), and answer `versionOption` with a version line
// within `limit`. It runs from where it lies, with this process's environment; `cancel` is polled
// while it runs and ends it.
std::optional<std::string> problem(const std::filesystem::path& program, std::chrono::milliseconds limit,
                                   const std::atomic<bool>& cancel);

} // namespace panefit::programCheck
