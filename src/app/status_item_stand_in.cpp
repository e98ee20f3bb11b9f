// The status item until its own issue builds the glyph and the custom menu rows: a tray icon whose
// click pops a plain menu with the settings and quit commands. Where no tray exists Panefit runs
// on, and starting it again opens the settings window.

#include "app/app_delegate.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace panefit {

namespace {

QIcon trayGlyph()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 24.0;
        p.setPen(QPen(QColor(0xe8, 0xe8, 0xe8), 1.6 * unit));
        p.setBrush(Qt::NoBrush);
        const QRectF frame(3 * unit, 5 * unit, 18 * unit, 14 * unit);
        p.drawRoundedRect(frame, 2 * unit, 2 * unit);
        p.setBrush(QColor(0xe8, 0xe8, 0xe8));
        p.drawRect(QRectF(frame.left(), frame.top(), frame.width() / 2, frame.height()));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

void AppDelegate::buildStatusItem()
{
    if (m_statusItem)
        return;
    m_statusMenu = std::make_unique<QMenu>();
    m_statusMenu->setObjectName(QStringLiteral("statusMenu"));
    fillStatusMenu();
    m_statusItem = new QSystemTrayIcon(trayGlyph(), this);
    m_statusItem->setToolTip(QStringLiteral("Panefit"));
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            m_statusMenu->popup(QCursor::pos());
    });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        record("tray", "no system tray; starting Panefit again opens the settings window");
    if (m_model->settings().showMenuBarIcon)
        m_statusItem->show();
}

void AppDelegate::rebuildMenu()
{
    // Often called from one of the menu's own actions, which must not lose their menu mid-call:
    // the rows are replaced on the next turn of the loop.
    if (!m_statusMenu || m_menuRebuildQueued)
        return;
    m_menuRebuildQueued = true;
    std::weak_ptr<int> alive = m_lifetime;
    m_env.scheduler.schedule(Duration::zero(), [this, alive] {
        if (alive.lock())
            fillStatusMenu();
    });
}

void AppDelegate::fillStatusMenu()
{
    m_menuRebuildQueued = false;
    m_statusMenu->clear();
    m_statusMenu->addAction(QStringLiteral("Settings…"), this, [this] { openSettings(); });
    m_statusMenu->addSeparator();
    m_statusMenu->addAction(QStringLiteral("Quit Panefit"), qApp, &QCoreApplication::quit);
}

} // namespace panefit
