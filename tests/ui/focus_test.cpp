// Keyboard focus on the kit's controls: the ring must be seen on every face the control shows, in
// both schemes, and buttons and links answer Return as well as Space.

#include "ui/kit/board_button.h"
#include "ui/kit/board_chip.h"
#include "ui/kit/board_segmented.h"
#include "ui/kit/board_slider.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/notice_strip.h"

#include "pixels.h"
#include "support/contrast.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <numbers>

namespace panefit::ui {
namespace {

using testing::host;
using testing::shot;

// One control in one state: made under `parent`, and the widget that takes the focus.
struct Specimen {
    const char* name;
    // Returns the widget that is focused and pictured, which need not be the one created: for a
    // segment it is a part of the picker. The parent owns whatever is made.
    std::function<QWidget*(QWidget* parent)> make;
    // The length of the ring's path: the control's box, a capsule inside its outline, a slider's
    // thumb (the ring runs 2 px wide inside their edges).
    std::function<double(const QWidget*)> ringLength = [](const QWidget* w) { return 2.0 * (w->width() + w->height()); };
};

// Lists the controls with the states that change their face, since a ring that shows on one face
// can vanish on another. Entries that give no ring length use the outline of the widget's box.
std::vector<Specimen> specimens()
{
    const auto button = [](BoardButton::Kind kind, bool down) {
        return [kind, down](QWidget* parent) -> QWidget* {
            auto* b = new BoardButton(QStringLiteral("Apply Layout"), kind, parent);
            b->resize(b->sizeHint());
            b->setDown(down); // Space held on the focused button
            return b;
        };
    };
    const auto toggle = [](bool on) {
        return [on](QWidget* parent) -> QWidget* {
            auto* s = new BoardSwitch(QStringLiteral("Launch at login"), parent);
            s->setOn(on);
            return s;
        };
    };
    // With the ring's path 2 px inside each edge, the round ends make a circle of diameter height
    // - 4, and the two straight runs keep their length of width - height. A capsule of 40 by 24
    // gives 2 * 16 + pi * 20, about 95.
    const auto capsule = [](const QWidget* w) {
        return 2.0 * (w->width() - w->height()) + std::numbers::pi * (w->height() - 4);
    };
    const auto chip = [](bool selected) {
        return [selected](QWidget* parent) -> QWidget* {
            auto* c = new BoardChip(QStringLiteral("Rectangle"), selected, [] {}, parent);
            c->resize(c->sizeHint());
            return c;
        };
    };
    // The picker starts with index 0 selected, so segment 0 shows the selected face and segment 1
    // the plain one.
    const auto segment = [](int index) {
        return [index](QWidget* parent) -> QWidget* {
            auto* picker = new BoardSegmented(QStringLiteral("Appearance"), {QStringLiteral("Light"), QStringLiteral("Dark")}, 0,
                                              parent);
            picker->resize(picker->sizeHint());
            picker->show();
            return picker->segment(index);
        };
    };
    return {
        {"primary button", button(BoardButton::Kind::primary, false)},
        {"primary button held", button(BoardButton::Kind::primary, true)},
        {"secondary button", button(BoardButton::Kind::secondary, false)},
        {"switch off", toggle(false), capsule},
        {"switch on", toggle(true), capsule},
        {"chip", chip(false)},
        {"chip selected", chip(true)},
        {"segment", segment(1)},
        {"segment selected", segment(0)},
        {"link",
         [](QWidget* parent) -> QWidget* {
             auto* l = new BoardLink(QStringLiteral("Open Settings"), false, parent);
             l->resize(l->sizeHint());
             return l;
         }},
        {"slider",
         [](QWidget* parent) -> QWidget* {
             // The width of 200 has no part in the ring's length: the ring goes round the thumb,
             // so the function below gives the outline of a circle 16 across, about 50, in place
             // of the box.
             auto* s = new BoardSlider(0, 40, 2, QStringLiteral("Gap"), parent);
             s->resize(200, s->sizeHint().height());
             s->setValue(20);
             return s;
         },
         [](const QWidget*) { return std::numbers::pi * 16; }},
    };
}

TEST(FocusRingTest, StandsThreeToOneApartFromWhatItIsDrawnOnInEveryStateAndScheme)
{
    // The ring is what focus changes. Enough of those pixels to make most of a ring 1 px wide
    // (rounded corners and antialiased edges take their share) must differ 3:1 from what was there
    // without focus: the face, an outline, the ground, a thumb.
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const char* schemeName = scheme == Scheme::dark ? "dark" : "light";
        for (const Specimen& s : specimens()) {
            // A new window for each specimen keeps focus and pressed states from leaking into the
            // next one.
            auto window = host(scheme, QSize(320, 80));
            QWidget* control = s.make(window.get());
            window->show();
            QApplication::setActiveWindow(window.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            // Showing and activating a window can hand the focus to a control by itself, so it is
            // taken away before the picture without a ring.
            control->clearFocus();
            const QImage plain = shot(control);
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus()) << s.name;
            const QImage focused = shot(control);
            // The loops below read both pictures at the same coordinates, so a control that grew
            // or shrank on focus has to stop the test here.
            ASSERT_EQ(plain.size(), focused.size());

            // `standing` decides the result; `best` only tells the failure message how close the
            // colours came, starting from 1, the ratio of two equal colours.
            int standing = 0;
            double best = 1;
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x) {
                    // Each pixel is compared with itself before focus, not with its neighbours, so
                    // the ring is measured against whatever it covers.
                    const double ratio = panefit::testing::contrastRatio(focused.pixelColor(x, y), plain.pixelColor(x, y));
                    best = std::max(best, ratio);
                    if (ratio >= 3)
                        ++standing;
                }
            // A control of 100 by 30 has a path of 260 and needs 208 pixels at 3:1 or better. A
            // ring 2 px wide covers about twice its path, so one whose pixels mostly fall short of
            // 3:1 fails.
            EXPECT_GE(standing, 0.8 * s.ringLength(control))
                << s.name << " in " << schemeName << ": best contrast " << best << ":1";
        }
    }
}

TEST(FocusRingTest, ALinksRingStandsClearOfItsText)
{
    // The ring goes round the words on bare ground: wherever focus changes a pixel, nothing of
    // the link (its glyphs, underline, arrow) was drawn there before.
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        for (bool external : {false, true}) {
            auto window = host(scheme, QSize(320, 80));
            auto* link = new BoardLink(QStringLiteral("Release Notes"), external, window.get());
            link->resize(link->sizeHint());
            window->show();
            QApplication::setActiveWindow(window.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            link->clearFocus();
            const QImage plain = shot(link);
            link->setFocus(Qt::TabFocusReason);
            const QImage focused = shot(link);
            const QColor ground = Board::Palette::of(scheme).ground;
            int ringPixels = 0, overInk = 0;
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x) {
                    // Pixels that focus leaves alone say nothing about the ring, so glyphs that
                    // are the same in both pictures are skipped.
                    if (focused.pixel(x, y) == plain.pixel(x, y))
                        continue;
                    ++ringPixels;
                    // With a tolerance of 0 even the faint antialiased edge of a glyph counts as
                    // ink.
                    if (!testing::near(plain.pixelColor(x, y), ground, 0))
                        ++overInk;
                }
            // Without this a link that draws no ring at all would pass, as it would have no pixels
            // over ink either.
            EXPECT_GT(ringPixels, 0);
            EXPECT_EQ(overInk, 0) << (external ? "external" : "in-app") << " link in "
                                  << (scheme == Scheme::dark ? "dark" : "light");
        }
    }
}

TEST(FocusKeysTest, ButtonsAndLinksTakeReturnEnterAndSpace)
{
    const struct {
        const char* name;
        std::function<QAbstractButton*(QWidget*)> make;
    } rows[] = {
        {"button", [](QWidget* p) -> QAbstractButton* { return new BoardButton(QStringLiteral("Apply"), BoardButton::Kind::primary, p); }},
        {"chip", [](QWidget* p) -> QAbstractButton* { return new BoardChip(QStringLiteral("Rectangle"), false, [] {}, p); }},
        {"link", [](QWidget* p) -> QAbstractButton* { return new BoardLink(QStringLiteral("Layouts"), false, p); }},
        {"segment",
         [](QWidget* p) -> QAbstractButton* {
             auto* picker = new BoardSegmented(QStringLiteral("Appearance"), {QStringLiteral("Light"), QStringLiteral("Dark")}, 0, p);
             return picker->segment(1);
         }},
    };
    // Keypad Enter arrives with KeypadModifier set, as from a real keyboard, so a button may not
    // simply insist on no modifiers: this one has to click while Ctrl must not.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, 1},
        {"Ctrl+Return is not a press", Qt::Key_Return, Qt::ControlModifier, 0},
    };
    for (const auto& row : rows) {
        for (const auto& k : keys) {
            // Every pair of control and key gets its own window, so a click that changes a control
            // cannot affect the next key.
            auto window = host(Scheme::light);
            QAbstractButton* button = row.make(window.get());
            window->show();
            QApplication::setActiveWindow(window.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(button->hasFocus()) << row.name;
            // Created after the focus is set, so it counts just the clicks that come from the key.
            QSignalSpy clicks(button, &QAbstractButton::clicked);
            // Sends a press and a release. Both are needed because a Qt button clicks on the
            // release of Space.
            QTest::keyClick(button, k.key, k.modifiers);
            EXPECT_EQ(clicks.count(), k.clicks) << row.name << ", " << k.name;
        }
    }
}

TEST(FocusKeysTest, AHeldReturnPressesOnce)
{
    auto window = host(Scheme::light);
    auto* button = new BoardButton(QStringLiteral("Apply"), BoardButton::Kind::primary, window.get());
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    button->setFocus(Qt::TabFocusReason);
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::keyPress(button, Qt::Key_Return);
    // The last argument marks the event as an auto-repeat, which is how a held key shows up: more
    // presses with no release between them.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    // sendEvent() delivers before it returns and does not take ownership, so the event can live on
    // the stack.
    QApplication::sendEvent(button, &repeat);
    QTest::keyRelease(button, Qt::Key_Return);
    // Counted after the release, so neither the repeat nor letting go of the key may add a second
    // click.
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace
} // namespace panefit::ui
