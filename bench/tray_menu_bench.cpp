// Opening the tray menu with 20 layouts, from the click to the menu drawn on screen, beside a
// plain QMenu with as many items. The tray menu refills itself as it opens (fresh trust, other
// window managers and layouts at every opening), so its figure includes the whole fill and the
// lay-out of its rows; the plain menu is built once and only shown. Runs on the platform Qt picks
// (offscreen when QT_QPA_PLATFORM says so, or on an X display).
//
//   tray_menu_bench [openings]

#include "core/flight_recorder.h"
#include "core/layout_store.h"
#include "core/settings_store.h"
#include "model/app_model.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/virtual_time.h"
#include "ui/kit/menu_header.h"
#include "ui/kit/placement_icon.h"
#include "ui/tray/row_menu.h"
#include "ui/tray/status_menu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace panefit;

namespace {

// Milliseconds from `open` until `menu` has painted itself once.
double timeToPaint(QMenu& menu, const std::function<void()>& open)
{
    struct PaintWatch : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } watch;
    menu.installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    open();
    while (!watch.painted && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    menu.removeEventFilter(&watch);
    menu.hide();
    QApplication::processEvents();
    return ms;
}

void report(const char* name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
    std::printf("%-28s median %7.3f ms   p95 %7.3f ms   max %7.3f ms   (%zu openings)\n", name, at(0.5), at(0.95),
                samples.back(), samples.size());
}

} // namespace

int main(int argc, char** argv)
{
    const int openings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    QApplication app(argc, argv);
    QTemporaryDir dir;

    sim::VirtualTime time;
    sim::SimDesktop desktop(time);
    sim::DisplaySpec laptop;
    laptop.name = "Built-in Display";
    laptop.frame = {0, 0, 1512, 982};
    desktop.addDisplay(laptop);
    desktop.setTrusted(true);
    FlightRecorder recorder(dir.path().toStdString(), time);
    AppModel model(SettingsStore(dir.path().toStdString(), time, "UTC"), LayoutStore(dir.path().toStdString(), time, "UTC"),
                   ActivityLog(dir.path().toStdString(), time),
                   ModelEnvironment{desktop.services(), time, time, recorder});
    std::vector<WindowLayout> layouts;
    for (int i = 0; i < 20; ++i) {
        WindowLayout l;
        l.id = Uuid::random();
        l.name = "Layout " + std::to_string(i + 1);
        l.displays = screens::signature(desktop);
        if (i < 9)
            l.shortcut = KeyCombo(static_cast<std::uint16_t>(18 + i), KeyCombo::control | KeyCombo::option);
        layouts.push_back(l);
    }
    model.setLayouts(layouts);

    RowMenuStyle style;
    RowMenu tray(style);
    statusMenu::Facts facts;
    facts.signature = screens::signature(desktop);
    facts.version = QStringLiteral("0.1.0");
    // As the program fills it: the kit's header, placement icons and symbols.
    statusMenu::Parts parts;
    parts.makeHeader = [] { return new ui::MenuHeader; };
    parts.placementImage = [](Placement p) { return ui::placementIcon(p, 16); };
    const MenuRows::SymbolSource symbols = MenuRows::kitSymbols();
    QObject::connect(&tray, &QMenu::aboutToShow, [&] {
        model.refreshCompetitors();
        statusMenu::fill(tray, std::make_shared<MenuRows>(MenuRows::applicationStyle(), symbols), model, facts, parts);
    });

    // The same number of items, top level and in submenus, as plain actions.
    QMenu plain;
    statusMenu::fill(tray, std::make_shared<MenuRows>(), model, facts, parts);
    std::function<void(const QMenu&, QMenu&)> copy = [&](const QMenu& from, QMenu& to) {
        for (QAction* a : from.actions()) {
            if (a->isSeparator())
                to.addSeparator();
            else if (a->menu())
                copy(*a->menu(), *to.addMenu(a->text()));
            else
                to.addAction(a->text())->setShortcut(a->shortcut());
        }
    };
    copy(tray, plain);

    std::vector<double> trayTimes, plainTimes;
    for (int i = 0; i < openings; ++i) {
        trayTimes.push_back(timeToPaint(tray, [&] { tray.popup(QPoint(100, 100)); }));
        plainTimes.push_back(timeToPaint(plain, [&] { plain.popup(QPoint(100, 100)); }));
    }
    std::printf("Opening the tray menu with 20 layouts (platform %s)\n", qPrintable(QApplication::platformName()));
    report("tray menu (refill + rows)", trayTimes);
    report("plain QMenu, same items", plainTimes);
    return 0;
}
