/*
 * Resolves an application's icon through the catalogue on first request and answers later requests
 * from a hash keyed by bundle identifier, so references that differ only in name share one icon.
 */
#include "ui/layouts/app_icon_cache.h"

#include "model/app_model.h"

namespace panefit::ui {

AppIconCache::AppIconCache(AppModel& model) : m_catalog(model.platform().workspace, model.locale()) {}

QIcon AppIconCache::icon(const std::optional<AppRef>& app)
{
    if (!app)
        return {};
    const QString key = QString::fromStdString(app->bundleID);
    if (auto it = m_icons.find(key); it != m_icons.end())
        return *it;
    QIcon icon;
    if (const std::optional<std::string> name = m_catalog.icon(app)) {
        const QString text = QString::fromStdString(*name);
        // A leading slash marks a file path; other names go to the icon theme.
        icon = text.startsWith(QLatin1Char('/')) ? QIcon(text) : QIcon::fromTheme(text);
    }
    m_icons.insert(key, icon);
    return icon;
}

} // namespace panefit::ui
