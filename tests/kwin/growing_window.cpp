// A test client that behaves like a GTK 4 client held at its minimum size: when the compositor
// gives it a new size, it answers with the size it takes (no smaller than its minimum), then lays
// itself out again, raises its minimum and grows by 12 pixels a little later, once.
//
//   kwin_growing_window [app id]   (Wayland app id, "panefit-growing" by default)

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QResizeEvent>
#include <QTimer>

namespace {

constexpr int heldHeight = 450;
constexpr int growth = 12;
constexpr int growsAfterMs = 100;

class GrowingWindow : public QRasterWindow {
protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QRasterWindow::resizeEvent(event);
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
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("panefit-growing"));
    GrowingWindow window;
    window.setTitle(QStringLiteral("Growing"));
    window.setMinimumSize(QSize(200, heldHeight));
    window.resize(400, heldHeight);
    window.show();
    return app.exec();
}
