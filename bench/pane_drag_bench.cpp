// An edge drag of 200 mouse move events on a 12-pane layout (four columns, three rows), from the
// move event to the picture painted again: the drag through the editor's state and the model, the
// card brought up to the new layout, and the repaint. Beside it, a bare repaint of the same
// picture with nothing changed. Runs on the platform Qt picks (offscreen when QT_QPA_PLATFORM
// says so).
//
//   pane_drag_bench [drags]

#include "core/activity_log.h"
#include "core/flight_recorder.h"
#include "core/layout_store.h"
#include "core/settings_store.h"
#include "model/app_model.h"
#include "model/layout_editor_state.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/virtual_time.h"
#include "ui/layouts/app_icon_cache.h"
#include "ui/layouts/display_card.h"
#include "ui/layouts/display_picture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace panefit;

namespace {

// Drives the picture widget with synthetic mouse events over a real model, whose stores write to a
// temporary folder and whose desktop is simulated, and times each step by the real clock. The
// layout has to be in the model before the editor state opens it by id, and the card has to be
// shown before the picture's rectangle is read, since the drag starts from it. Samples of all
// drags are pooled into two series, and each is sorted and summed up here, which needs at least
// one sample.
void report(const char* name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // With 5 drags there are 1000 samples: the median is the one at index 500, p90 the one at
    // index 900.
    std::printf("%-34s median %7.3f ms   p90 %7.3f ms   max %7.3f ms   (%zu events)\n", name,
                samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back(), samples.size());
}

void send(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    // The position is mapped to global coordinates too, as a QMouseEvent carries both.
    QMouseEvent event(type, at, w.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    // Delivery is synchronous: the widget's handler has finished when this returns, so its work
    // falls inside the caller's timing.
    QApplication::sendEvent(&w, &event);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Text that is no number reads as 0 and is raised to 1, so the report always has samples.
    const int drags = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // Declared before the recorder and the model, so it is destroyed after them and the folder
    // outlasts whatever uses it.
    QTemporaryDir folder;
    sim::VirtualTime time;
    sim::SimDesktop desktop{time};
    const Rect laptop{0, 0, 1512, 982};
    desktop.addDisplay({.name = "Built-in Display", .frame = laptop, .visibleFrame = laptop, .primary = true});
    FlightRecorder recorder{folder.path().toStdString(), time};
    const std::filesystem::path dir = folder.path().toStdString();
    AppModel model(SettingsStore(dir, time, "UTC"), LayoutStore(dir, time, "UTC"), ActivityLog(dir, time),
                   ModelEnvironment{desktop.services(), time, time, recorder, "en_US"});

    WindowLayout layout = model.newLayout();
    layout.displays = {DisplayKey{"Built-in Display", 1512, 982}};
    layout.panes.clear();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Row 1, column 2 starts at x 0.5, y 1/3.
            Pane p = Pane::fresh(0, UnitRect{col * 0.25, row / 3.0, 0.25, 1 / 3.0}, Uuid::random);
            p.app = AppRef{"org.gnome.TextEditor", "Text Editor"};
            layout.panes.push_back(p);
        }
    }
    model.update(layout, std::nullopt);
    model.saveLayout(layout.id);

    LayoutEditorState state(model, layout.id);
    ui::AppIconCache icons(model);
    ui::DisplayCard card(state, icons, 0);
    card.resize(640, 260);
    card.show();
    ui::DisplayPicture& picture = *card.picture();
    // The layout is fetched from the state at each call, because the local copy does not follow
    // the drag; only its display key is taken from there.
    const auto refresh = [&] { card.refresh(*state.layout(), layout.displays[0], true); };
    refresh();
    // Handles the events pending from the show before the geometry is measured.
    QApplication::processEvents();

    const QRectF pic = picture.pictureRect();
    std::vector<double> moves, bare;
    QElapsedTimer clock;
    for (int d = 0; d < drags; ++d) {
        // A quarter of the width is the edge between the first two columns; the vertical centre
        // falls in the middle row.
        const QPointF start(pic.left() + 0.25 * pic.width(), pic.center().y());
        send(picture, QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int i = 1; i <= 200; ++i) {
            // The offset grows to 40 pixels at event 100 and is back to 0 at event 200, so the
            // next drag finds the edge where this one did.
            const double dx = (i <= 100 ? i : 200 - i) * 0.4; // out and back
            clock.start();
            send(picture, QEvent::MouseMove, start + QPointF(dx, 0), Qt::LeftButton);
            refresh();
            // Paints at once; update() alone would leave the painting to the event loop, after the
            // clock is read.
            picture.repaint();
            moves.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        send(picture, QEvent::MouseButtonRelease, start, Qt::NoButton);
        refresh();
        // As many repaints as there were moves, so both series have the same number of samples.
        for (int i = 0; i < 200; ++i) {
            clock.start();
            picture.update();
            picture.repaint();
            bare.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    }
    report("drag move event (store + repaint)", moves);
    report("bare repaint of the picture", bare);
    return 0;
}
