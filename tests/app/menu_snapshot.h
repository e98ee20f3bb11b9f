#pragma once

// A menu as text, one line per item, submenus indented by two spaces:
//   "---"                                   a separator
//   "[header]"                              a widget row
//   "! Title / second line <symbol> [Ctrl Alt ←] (v1.0) {Ctrl+Alt+Left} (disabled) >"
// "!" marks a tinted title, "<...>" a symbol, "<image>" an icon image, "[...]" key caps, "(...)" a
// trailing text, "{...}" the action's own shortcut and ">" a submenu.

#include "ui/tray/menu_rows.h"

#include <QAction>
#include <QMenu>
#include <QWidgetAction>

#include <string>
#include <vector>

namespace panefit::testing {

inline void snapshotInto(const QMenu& menu, const MenuRows* rows, const std::string& indent,
                         std::vector<std::string>& out)
{
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            out.push_back(indent + "---");
            continue;
        }
        if (qobject_cast<QWidgetAction*>(action)) {
            out.push_back(indent + "[header]");
            continue;
        }
        std::string line = indent;
        const MenuRow* row = rows ? rows->row(action) : nullptr;
        if (row) {
            if (row->tint)
                line += "! ";
            line += row->title.toStdString();
            if (row->subtitle)
                line += " / " + row->subtitle->toStdString();
            if (row->symbol)
                line += " <" + row->symbol->toStdString() + ">";
            else if (!row->image.isNull())
                line += " <image>";
            if (row->trailing.kind == MenuTrailing::Kind::keys) {
                QStringList caps;
                for (const QString& cap : row->trailing.keys)
                    caps << cap;
                line += " [" + caps.join(QLatin1Char(' ')).toStdString() + "]";
            } else if (row->trailing.kind == MenuTrailing::Kind::text) {
                line += " (" + row->trailing.text.toStdString() + ")";
            }
        } else {
            line += action->text().toStdString();
            if (!action->icon().isNull())
                line += " <icon>";
        }
        if (!action->shortcut().isEmpty())
            line += " {" + action->shortcut().toString(QKeySequence::PortableText).toStdString() + "}";
        if (!action->isEnabled())
            line += " (disabled)";
        if (action->menu()) {
            line += " >";
            out.push_back(line);
            snapshotInto(*action->menu(), rows, indent + "  ", out);
            continue;
        }
        out.push_back(line);
    }
}

inline std::vector<std::string> snapshot(const QMenu& menu, const MenuRows* rows)
{
    std::vector<std::string> out;
    snapshotInto(menu, rows, "", out);
    return out;
}

} // namespace panefit::testing
