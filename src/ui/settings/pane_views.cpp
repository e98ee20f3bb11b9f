#include "ui/settings/pane_views.h"

#include "ui/kit/kit_label.h"
#include "ui/kit/object_names.h"
#include "ui/layouts/layouts_pane.h"
#include "ui/settings/about/about_pane.h"
#include "ui/settings/general/general_pane.h"
#include "ui/settings/shortcuts/shortcuts_pane.h"
#include "ui/settings/tremor_log/tremor_log_pane.h"

#include <QVBoxLayout>

namespace panefit {

namespace {

// A pane whose page is not part of this build yet.
QWidget* placeholder(SettingsPane pane, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(ui::objectName(settingsPane::rawValue(pane), "pane"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(26, 0, 26, 24);
    column->addWidget(new ui::KitLabel(QStringLiteral("This page is not available in this version yet."),
                                       ui::TypeStep::caption, ui::Ink::muted, page));
    column->addStretch(1);
    return page;
}

} // namespace

QWidget* makePaneView(SettingsPane pane, SettingsEnvironment& env, QWidget* parent)
{
    switch (pane) {
    case SettingsPane::shortcuts:
        return new ShortcutsPane(env, parent);
    case SettingsPane::layouts:
        return new ui::LayoutsPane({env.model, env.scheduler, env.keyboardMap}, parent);
    case SettingsPane::general:
        return new GeneralPane(env, parent);
    case SettingsPane::tremorLog:
        return new TremorLogPane(env, parent);
    case SettingsPane::about:
        return new AboutPane(env, parent);
    }
    return placeholder(pane, parent);
}

} // namespace panefit
