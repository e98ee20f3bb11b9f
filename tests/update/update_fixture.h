#pragma once

// A session, its sheet or the driver with a fake desktop, a recorder in a temporary folder and
// virtual time; helpers that read what the sheet shows.

#include "core/flight_recorder.h"
#include "platform/sim/virtual_time.h"
#include "ui/desktop_services.h"
#include "ui/kit/board_button.h"
#include "ui/kit/kit_label.h"
#include "ui/update/update_sheet.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace panefit::testing {

class FakeDesktop final : public ui::DesktopServices {
public:
    QStringList opened;
    void openUrl(const QUrl& url) override { opened << url.toString(); }
    void showFile(const QString&) override {}
    void openOwnLink(const QString& link) override { opened << link; }
};

inline QStringList buttonTitles(const ui::UpdateSheet& sheet)
{
    QStringList titles;
    for (auto* button : sheet.buttons())
        titles << button->text();
    return titles;
}

// Every kicker and label text of the sheet, in widget order.
inline QStringList shownTexts(const QWidget& root)
{
    QStringList texts;
    for (auto* kicker : root.findChildren<ui::KickerText*>())
        texts << kicker->text();
    for (auto* label : root.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

inline bool shows(const QWidget& root, const QString& text)
{
    for (const QString& shown : shownTexts(root))
        if (shown.contains(text))
            return true;
    return false;
}

} // namespace panefit::testing
