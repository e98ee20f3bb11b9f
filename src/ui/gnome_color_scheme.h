#pragma once

// GNOME's "color-scheme" setting through GIO, kept apart from Qt headers (GIO names a struct
// member `signals`). Reads the local settings database; no bus call.

#include <optional>

namespace panefit::ui {

// True for "prefer-dark", false for any other value; nothing when the schema is not installed.
std::optional<bool> gnomePrefersDark();

} // namespace panefit::ui
