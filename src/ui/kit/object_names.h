#pragma once

// The one rule for object names, so tests and the gallery's dump find every widget: the view's
// name in lowerCamelCase, a dot, then a key that is unique within the view and may itself have
// dotted parts ("notice.save-failed", "general.gap", "shortcuts.row.leftHalf"). A kit control
// placed by a view gets its name from that view; the kit names only the parts inside a control
// ("<control's name>.dismiss").

#include <QString>

#include <string_view>

namespace panefit::ui {

inline QString objectName(std::string_view view, std::string_view key)
{
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())) + QLatin1Char('.') +
           QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace panefit::ui
