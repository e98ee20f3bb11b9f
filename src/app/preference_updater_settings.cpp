/*
 * Reads and writes the updater's automatic-check switch and last check time through Preferences.
 * No copy is kept here, so each read asks the store again. A value that is absent or of an
 * unexpected type reads as nothing rather than as a default.
 */
#include "app/preference_updater_settings.h"

#include <charconv>
#include <cmath>

namespace panefit {

namespace {
constexpr const char* automaticKey = "automaticallyChecksForUpdates";
constexpr const char* lastCheckKey = "lastUpdateCheckDate";
} // namespace

std::optional<bool> PreferenceUpdaterSettings::automaticChecks()
{
    const auto v = m_preferences.value(automaticKey);
    // Only a stored bool counts: text such as "true" reads as unset.
    if (!v || !std::holds_alternative<bool>(*v))
        return std::nullopt;
    return std::get<bool>(*v);
}

void PreferenceUpdaterSettings::setAutomaticChecks(bool on) { m_preferences.setValue(automaticKey, on); }

std::optional<WallTime> PreferenceUpdaterSettings::lastCheck()
{
    const auto v = m_preferences.value(lastCheckKey);
    double seconds = 0;
    if (v && std::holds_alternative<double>(*v))
        seconds = std::get<double>(*v);
    else if (v && std::holds_alternative<long long>(*v))
        seconds = static_cast<double>(std::get<long long>(*v));
    else if (v && std::holds_alternative<std::string>(*v)) {
        // The INI file keeps no types: whole seconds come back as text.
        const std::string& text = std::get<std::string>(*v);
        long long whole = 0;
        // Parsing stops at the first character that is no digit, so the end check is what rejects
        // "12.5" or "12abc"; empty text fails through ec.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (ec != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        seconds = static_cast<double>(whole);
    } else
        return std::nullopt;
    // A value no clock could have written is no date.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e11)
        return std::nullopt;
    return WallTime{std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds))};
}

void PreferenceUpdaterSettings::setLastCheck(WallTime date)
{
    // The cast drops the fraction: 1000.9 seconds is stored as 1000, so a time read back can be
    // slightly earlier.
    m_preferences.setValue(
        lastCheckKey, static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count()));
}

} // namespace panefit
