// A test client that behaves like a GTK 4 client held at its minimum size: when the compositor
// gives it a new size, it answers with the size it takes (no smaller than its minimum), then lays
// itself out again, raises its minimum and grows by 12 pixels a little later, once.
//
//   kwin_growing_window [--grow-after MS:PX[,MS:PX...]] [app id]   (Wayland app id,
//                                                                   "panefit-growing" by default)
//
// --grow-after stands for a client whose minimum height depends on its width instead: at each
// new width it is given, MS milliseconds later it raises its minimum height to the height it was
// given plus PX and grows to that, for each step in turn.

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QResizeEvent>
#include <QTimer>

#include <vector>

namespace {

constexpr int heldHeight = 450;
constexpr int growth = 12;
constexpr int growsAfterMs = 100;

struct GrowthStep {
    int ms = 0;
    int px = 0;
};

class GrowingWindow : public QRasterWindow {
public:
    explicit GrowingWindow(std::vector<GrowthStep> steps) : m_steps(std::move(steps)) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QRasterWindow::resizeEvent(event);
        if (!m_steps.empty()) {
            if (event->size().width() == m_width)
                return;
            // The width it opens with is no new width.
            const bool opening = m_width < 0 || !isExposed();
            m_width = event->size().width();
            if (opening)
                return;
            // A new width: lay out again, and grow step by step from the height given. Steps
            // still waiting for an earlier width are dropped.
            const int given = event->size().height();
            const int generation = ++m_generation;
            for (const GrowthStep& step : m_steps)
                QTimer::singleShot(step.ms, this, [this, generation, height = given + step.px] {
                    if (generation != m_generation)
                        return;
                    setMinimumHeight(height);
                    resize(width(), height);
                });
            return;
        }
        // The first size the compositor gives after the window is shown, while it is held at its
        // minimum, makes it grow.
        if (!isExposed() || m_grown || event->size().height() != heldHeight || event->oldSize().isEmpty() ||
            event->size().width() == event->oldSize().width())
            return;
        m_grown = true;
        QTimer::singleShot(growsAfterMs, this, [this] {
            setMinimumHeight(heldHeight + growth);
            resize(width(), heldHeight + growth);
        });
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(40, 120, 200)); }

private:
    bool m_grown = false;
    std::vector<GrowthStep> m_steps;
    int m_width = -1;
    int m_generation = 0;
};

// "200:60,600:120"
std::vector<GrowthStep> parseSteps(const QString& text)
{
    std::vector<GrowthStep> steps;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList pair = part.split(QLatin1Char(':'));
        if (pair.size() == 2)
            steps.push_back({pair[0].toInt(), pair[1].toInt()});
    }
    return steps;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = QGuiApplication::arguments().mid(1);
    std::vector<GrowthStep> steps;
    if (args.size() >= 2 && args[0] == QStringLiteral("--grow-after")) {
        steps = parseSteps(args[1]);
        args = args.mid(2);
    }
    QGuiApplication::setDesktopFileName(!args.isEmpty() ? args[0] : QStringLiteral("panefit-growing"));
    const bool held = steps.empty();
    GrowingWindow window(std::move(steps));
    window.setTitle(QStringLiteral("Growing"));
    window.setMinimumSize(held ? QSize(200, heldHeight) : QSize(200, 100));
    window.resize(held ? QSize(400, heldHeight) : QSize(500, 300));
    window.show();
    return app.exec();
}
