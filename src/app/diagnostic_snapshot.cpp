// The snapshot support reads: the program's state in one JSON document. Numbers stay numbers
// (JSON writes them without the locale), and the frames are text made by the locale-free
// formatter, so a decimal-comma locale changes no byte.

#include "app/app_delegate.h"

#include "engine/text.h"

namespace panefit {

namespace {

// Position first, then size: the last two numbers are width and height, not the far corner.
std::string rectText(const Rect& r)
{
    return "(" + text::formatDouble(r.x) + ", " + text::formatDouble(r.y) + ", " + text::formatDouble(r.width) +
           ", " + text::formatDouble(r.height) + ")";
}

// Joins the parts without a separator. No shortcut gives an empty string, so the JSON field stays
// a string either way.
std::string keyText(const std::optional<KeyCombo>& combo)
{
    std::string out;
    if (combo) {
        for (const std::string& part : combo->parts())
            out += part;
    }
    return out;
}

} // namespace

// Builds the document anew from the current state at each call. The model must exist by then,
// since m_model is dereferenced unchecked.
nlohmann::json AppDelegate::snapshotDictionary()
{
    nlohmann::json d = nlohmann::json::object();
    d["version"] = m_env.version;
    d["accessibilityTrusted"] = m_accessibility.isTrusted();
    // Made an array explicitly, because a default json value is null: with no competitors the
    // document then shows [] instead.
    nlohmann::json competitors = nlohmann::json::array();
    for (const auto& [competitor, app] : m_model->competitors())
        competitors.push_back(std::string(competitor.name));
    d["competitors"] = competitors;

    const Settings& s = m_model->settings();
    // Empty when the shortcuts match no preset, which is written as "custom".
    const auto preset = m_model->matchedPreset();
    // Each inner pair starts with a string, which is what makes the library read these braces as
    // an object and not as nested arrays. Shortcuts appear only as a count.
    d["settings"] = {
        {"gap", s.gap},
        {"cycling", s.cycling},
        {"sizeStep", s.sizeStep},
        {"preset", preset ? std::string(shortcutPreset::rawValue(*preset)) : std::string("custom")},
        {"shortcuts", static_cast<std::int64_t>(s.shortcuts.size())},
        {"onboardingCompleted", s.onboardingCompleted},
    };

    nlohmann::json layouts = nlohmann::json::array();
    for (const WindowLayout& layout : m_model->layouts()) {
        layouts.push_back({
            {"name", layout.name},
            {"displays", layout.displaySummary()},
            {"panes", static_cast<std::int64_t>(layout.panes.size())},
            {"shortcut", keyText(layout.shortcut)},
            {"applyOnConnect", layout.applyOnConnect},
        });
    }
    d["layouts"] = layouts;

    // Both frames are written for each screen, the full one and the visible one.
    nlohmann::json screens = nlohmann::json::array();
    for (const ScreenInfo& screen : screens::all(m_env.platform.displays))
        screens.push_back({{"name", screen.name}, {"frame", rectText(screen.frame)}, {"visible", rectText(screen.visibleFrame)}});
    d["screens"] = screens;

    const auto front = m_env.platform.workspace.frontmostApplication();
    // There may be no frontmost application, or one without a name; both give an empty string.
    d["frontmost"] = front && front->name ? *front->name : std::string();
    return d;
}

void AppDelegate::writeSnapshot() { m_env.recorder.snapshot(snapshotDictionary()); }

} // namespace panefit
