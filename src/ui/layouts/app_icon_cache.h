#pragma once

// The applications' icons for the layout editor, looked up once per application and kept for
// the editor's life: the tiles of every display picture and the application picker draw from the
// same cache, since each lookup reads the desktop entries. An application without an icon (or
// not installed) is remembered as a null icon, so it is not looked up again either.

#include "engine/window_layout.h"
#include "model/app_catalog.h"

#include <QHash>
#include <QIcon>

#include <optional>

namespace panefit {
class AppModel;
}

namespace panefit::ui {

class AppIconCache {
public:
    // `model` outlives the cache.
    explicit AppIconCache(AppModel& model);

    // The icon of the application's entry, resolved from the icon theme or a file path; a null
    // icon for no application or one the desktop does not know.
    QIcon icon(const std::optional<AppRef>& app);

private:
    AppCatalog m_catalog;
    QHash<QString, QIcon> m_icons; // by bundle identifier
};

} // namespace panefit::ui
