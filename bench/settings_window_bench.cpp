// Opening the settings window, from the request to its first paint, beside an empty QWidget
// window of the same size in the same run. Offscreen by default; --x11 runs both on a private
// X server with openbox, where the window manager maps and exposes the windows.
//
//   settings_window_bench [--x11] [rounds]

#include "e2e/x_session.h"
#include "model/app_model.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/virtual_time.h"
#include "ui/desktop_services.h"
#include "ui/kit/scheme.h"
#include "ui/settings/settings_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace panefit;

namespace {

class NoDesktop final : public ui::DesktopServices {
public:
    void openUrl(const QUrl&) override {}
    void showFile(const QString&) override {}
    void openOwnLink(const QString&) override {}
};

// Sees the first paint of a window.
class FirstPaint final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Milliseconds from `make` to the first paint of the window it returns.
double timeToFirstPaint(const std::function<QWidget*()>& make)
{
    FirstPaint watch;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QWidget> window(make());
    window->installEventFilter(&watch);
    window->resize(1000, 720);
    window->show();
    while (!watch.painted) {
        if (clock.elapsed() > 10000) {
            std::fprintf(stderr, "no paint within 10 s\n");
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    window->hide();
    window.reset();
    QCoreApplication::processEvents();
    return ms;
}

struct Figures {
    double median = 0, best = 0, worst = 0;
};

Figures summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

} // namespace

int main(int argc, char** argv)
{
    bool x11 = false;
    int rounds = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--x11")
            x11 = true;
        else
            rounds = std::max(1, std::atoi(a.c_str()));
    }

    QTemporaryDir home;
    std::unique_ptr<e2e::XSession> session;
    if (x11) {
        session = std::make_unique<e2e::XSession>(home.path().toStdString() + "/x", 1920, 1200,
                                                  std::vector<e2e::MonitorSpec>{{"Only", 0, 0, 1920, 1200, true}});
        if (!session->error().empty()) {
            std::fprintf(stderr, "no X session: %s\n", session->error().c_str());
            return 1;
        }
        setenv("DISPLAY", session->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    app.setQuitOnLastWindowClosed(false);
    ui::applyApplicationScheme(ui::Scheme::light);

    sim::VirtualTime time;
    sim::SimDesktop desktop(time);
    desktop.addDisplay({.name = "Built-in Display", .frame = Rect{0, 0, 1512, 982}});
    desktop.setTrusted(true);
    const std::filesystem::path dir = home.path().toStdString() + "/data";
    FlightRecorder recorder(dir, time);
    AppModel model(SettingsStore(dir, time, "UTC"), LayoutStore(dir, time, "UTC"), ActivityLog(dir, time),
                   ModelEnvironment{desktop.services(), time, time, recorder, "en_US"});
    auto services = std::make_shared<NoDesktop>();

    // One of each first, so fonts, symbols and styles are loaded before anything is timed.
    const auto settingsWindow = [&] {
        return new SettingsWindow(SettingsEnvironment{model, time, recorder, services, nullptr, "0.1.0", {}});
    };
    const auto emptyWindow = [] { return new QWidget; };
    timeToFirstPaint(settingsWindow);
    timeToFirstPaint(emptyWindow);

    std::vector<double> settings, empty, shortcuts;
    for (int i = 0; i < rounds; ++i) {
        settings.push_back(timeToFirstPaint(settingsWindow));
        empty.push_back(timeToFirstPaint(emptyWindow));
        // Opened on the Shortcuts pane, as a "settings/shortcuts" link does: 28 rows and recorders.
        shortcuts.push_back(timeToFirstPaint([&] {
            model.setPendingPane("shortcuts");
            return settingsWindow();
        }));
    }
    const auto print = [](const char* name, const Figures& f) {
        std::printf("%-34s median %7.2f ms   best %7.2f ms   worst %7.2f ms\n", name, f.median, f.best, f.worst);
    };
    std::printf("first paint of a 1000 x 720 window, %d rounds, %s\n", rounds, x11 ? "Xvfb + openbox" : "offscreen");
    print("empty QWidget", summarise(empty));
    print("settings window (General)", summarise(settings));
    print("settings window (Shortcuts)", summarise(shortcuts));
    return 0;
}
