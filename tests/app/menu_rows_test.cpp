// The measuring and naming rules of the menu rows, without a shell.

#include "ui/tray/menu_keys.h"
#include "ui/tray/menu_rows.h"
#include "ui/tray/row_menu.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <optional>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;

// Builds menus from MenuRow descriptions and checks how they are measured, worded and drawn. A row
// goes from rowOf() through MenuRows::add(), which ties it to a QAction, into a RowMenu;
// MenuRows::layout() then fixes the widths that the size checks read. Expected widths are worked
// out from the same fonts and style values, so they do not depend on one machine's fonts. The
// drawing test grabs menus as images and looks for ink, and the last test covers the turning of
// stored key combinations into QKeySequence values. labels() supplies the UTF-8 key caps as
// QStrings.
std::vector<QString> labels(std::initializer_list<const char*> utf8)
{
    std::vector<QString> out;
    for (const char* s : utf8)
        out.push_back(QString::fromUtf8(s));
    return out;
}

// The symbol stays unset here; a test that needs an icon sets it on the returned row before adding
// it.
MenuRow rowOf(const QString& title, MenuTrailing trailing = {}, std::optional<QString> subtitle = {})
{
    MenuRow r;
    r.title = title;
    r.trailing = std::move(trailing);
    r.subtitle = std::move(subtitle);
    return r;
}

TEST(MenuRows, SpokenForms)
{
    struct Case {
        const char* name;
        std::vector<QString> caps;
        const char* spoken;
    };
    const Case cases[] = {
        {"glyphs", labels({"⌃", "⌥", "←"}), "Control Option Left Arrow"},
        {"punctuation", labels({"⌘", ","}), "Command Comma"},
        {"linux names", labels({"Ctrl", "Alt", "Super", "/"}), "Control Alt Super Slash"},
        {"unknown stays", labels({"F5", "K"}), "F5 K"},
        {"nothing", {}, ""},
    };
    // Caps are worded one by one and joined with spaces. A cap without a spoken name stays as it
    // is, so "F5", "K" gives "F5 K", and an empty list gives an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(MenuRows::spoken(c.caps).toStdString(), c.spoken) << c.name;
}

TEST(MenuRows, CapsUseTheirFontAndAreNeverNarrowerThanTheyAreHigh)
{
    const MenuRows rows;
    const MenuRows::Style& s = rows.style();
    const std::vector<int> widths = rows.capWidths(labels({"←", "Ctrl", "Space", "1"}));
    ASSERT_EQ(widths.size(), 4u);
    // The arrow is measured in the glyph font and "Ctrl" in the name font. The advance is rounded
    // up before 8 is added: 20.3 becomes 21 + 8 = 29, unless capHeight is larger.
    EXPECT_EQ(widths[0], std::max(s.capHeight, static_cast<int>(std::ceil(QFontMetricsF(s.glyphFont).horizontalAdvance(
                                                    QString::fromUtf8("←")))) + 8));
    EXPECT_EQ(widths[1], std::max(s.capHeight, static_cast<int>(std::ceil(QFontMetricsF(s.nameFont).horizontalAdvance(
                                                    QStringLiteral("Ctrl")))) + 8));
    for (int w : widths)
        EXPECT_GE(w, s.capHeight);
    // Two caps have one gap between them and none outside, so the gap is added once.
    EXPECT_EQ(rows.trailingWidth(MenuTrailing::caps(labels({"←", "Ctrl"}))), widths[0] + widths[1] + s.capGap);
    EXPECT_EQ(rows.trailingWidth(MenuTrailing::none()), 0);
}

TEST(MenuRows, TheTabStopFollowsTheWidestRowWithATrailingPartOrTheMinimum)
{
    RowMenuStyle style;
    RowMenu menu(style);
    auto rows = std::make_shared<MenuRows>();
    menu.setRows(rows);
    // No rows: only the minimum counts.
    EXPECT_EQ(rows->layout(&menu, 300), std::max(menu.sizeHint().width(), 300));
    // The tab stop is the width left for a row's content once the fixed chrome is taken off.
    EXPECT_EQ(rows->tabLocation(&menu), 300 - MenuRows::chrome);
    EXPECT_EQ(rows->layout(&menu, 10), std::max(menu.sizeHint().width(), 10));
    // A minimum of 10 leaves nothing after the chrome, and the stop is 0 instead of a negative
    // number.
    EXPECT_EQ(rows->tabLocation(&menu), 0);

    // This row has no trailing part, so it may widen the menu but must not move the tab stop.
    auto* plain = new QAction(&menu);
    rows->add(plain, rowOf(QStringLiteral("A very long title without anything at its right edge")));
    menu.addAction(plain);
    auto* caps = new QAction(&menu);
    rows->add(caps, rowOf(QStringLiteral("Left"), MenuTrailing::caps(labels({"Ctrl", "←"}))));
    menu.addAction(caps);
    auto* hidden = new QAction(&menu);
    rows->add(hidden, rowOf(QStringLiteral("Hidden and wide, with a wide trailing text too"),
                            MenuTrailing::label(QStringLiteral("something long on the right"))));
    // A hidden row takes no part in the measuring. Its title and trailing text are both wider than
    // those of the "Left" row, so counting it would change the tab stop checked below.
    hidden->setVisible(false);
    menu.addAction(hidden);

    // With a minimum of 0 only the rows decide the result.
    const int width = rows->layout(&menu, 0);
    const MenuRows::Style& s = rows->style();
    const qreal left = QFontMetricsF(s.titleFont).horizontalAdvance(QStringLiteral("Left"));
    // The stop comes from the "Left" row alone: its title, the icon slot, one gap and the two
    // caps, rounded up together at the end.
    EXPECT_EQ(rows->tabLocation(&menu),
              static_cast<int>(std::ceil(left + s.iconSlot + s.gap + rows->trailingWidth(MenuTrailing::caps(
                                                                         labels({"Ctrl", "←"}))))));
    // The long plain row still fits: the menu is as wide as its widest row.
    EXPECT_GE(width, rows->sizeOf(plain, &menu).width());
    EXPECT_EQ(rows->sizeOf(caps, &menu).width(), rows->tabLocation(&menu) + MenuRows::chrome);
    // "&" is text, and the accessible title carries the second line.
    auto* both = new QAction(&menu);
    rows->add(both, rowOf(QStringLiteral("Mail & Chat"), {}, QStringLiteral("Click to learn more…")));
    // QAction reads a single "&" as the mark of a mnemonic, so it is doubled to show as text. The
    // subtitle follows after a full stop and a space.
    EXPECT_EQ(both->text(), QStringLiteral("Mail && Chat. Click to learn more…"));
    EXPECT_GT(rows->sizeOf(both, &menu).height(), rows->sizeOf(caps, &menu).height());
    EXPECT_EQ(caps->toolTip(), QStringLiteral("Control Left Arrow"));
}

TEST(MenuRows, AMenuSizesToItsRowsBetweenItsLeastAndMostWidthAndCutsLongNamesInTheMiddle)
{
    RowMenuStyle style;
    auto rows = std::make_shared<MenuRows>();
    // The actions belong to the returned menu, while one MenuRows object serves all the menus of
    // the test. layout() runs after the last row is added, because it measures the rows present at
    // that moment.
    const auto menuOf = [&](std::vector<std::pair<QString, MenuTrailing>> wanted) {
        auto menu = std::make_unique<RowMenu>(style);
        menu->setRows(rows);
        for (auto& [title, trailing] : wanted) {
            auto* action = new QAction(menu.get());
            rows->add(action, rowOf(title, trailing));
            menu->addAction(action);
        }
        rows->layout(menu.get(), rows->minimumMenuWidth());
        return menu;
    };
    const QString capture = QStringLiteral("Capture Current Windows");
    const MenuTrailing keys = MenuTrailing::caps(labels({"Ctrl", "Alt", "K"}));

    // Without any trailing part every title shows whole.
    auto shortNames = menuOf({{QStringLiteral("Desk"), {}}, {capture, {}}});
    for (QAction* action : shortNames->actions()) {
        // The width is taken from the laid out row, as the title is cut to fit the room it really
        // has.
        const int row = shortNames->actionGeometry(action).width();
        EXPECT_EQ(rows->shownTitle(action, row), rows->title(action)) << rows->title(action).toStdString();
    }
    EXPECT_GE(shortNames->sizeHint().width(), rows->minimumMenuWidth());

    // A name of 5,000 characters: the menu stops at about 40 em, the name loses its middle and
    // the keys keep their room.
    const QString huge = QStringLiteral("Start") + QString(5000, QLatin1Char('W')) + QStringLiteral("End");
    auto longName = menuOf({{huge, keys}, {capture, {}}});
    EXPECT_LE(longName->sizeHint().width(), rows->maximumRowWidth() + 16);
    EXPECT_GE(longName->sizeHint().width(), rows->maximumRowWidth());
    QAction* first = longName->actions().front();
    const QString shown = rows->shownTitle(first, longName->actionGeometry(first).width());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Start"))) << shown.left(20).toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("End"))) << shown.right(20).toStdString();
    // U+2026 is the ellipsis that stands for the part cut out of the middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    const QFontMetricsF metrics(rows->style().titleFont);
    // Title, icon slot, a space of 8, keys and chrome together must fit in the row. If the sum
    // were larger, the title would run into the keys.
    EXPECT_LE(metrics.horizontalAdvance(shown) + rows->style().iconSlot + 8 + rows->trailingWidth(keys) + MenuRows::chrome,
              longName->actionGeometry(first).width());
    // Cutting is decided for each title: the short name in the same wide menu stays whole.
    EXPECT_EQ(rows->shownTitle(longName->actions().back(), longName->actionGeometry(first).width()), capture);
}

// The columns of `image` between `from` and `to` (both included) in the band of `row` that hold
// ink: pixels clearly apart from the menu's ground just under the row's top (the top line of the
// first row is the menu's frame).
std::vector<int> inkColumns(const QImage& image, const QRect& row, int from, int to)
{
    const QColor ground = image.pixelColor(row.center().x(), row.top() + 2);
    // Columns are added from left to right, so front() is the leftmost ink and back() the
    // rightmost. The tests rely on this order.
    std::vector<int> columns;
    for (int x = std::max(from, 0); x <= std::min(to, image.width() - 1); ++x)
        for (int y = row.top() + 1; y < row.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are summed and must exceed 90 of a possible 765, which
            // leaves out faint antialiased edges.
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                    std::abs(c.blue() - ground.blue()) > 90) {
                columns.push_back(x);
                // One inked pixel is enough, and stopping there keeps a column from being listed
                // twice.
                break;
            }
        }
    return columns;
}

// How many lines of `row` hold ink in the columns `from` to `to`.
int inkHeight(const QImage& image, const QRect& row, int from, int to)
{
    const QColor ground = image.pixelColor(row.center().x(), row.top() + 2);
    // Counts the lines with ink, not the distance from the first to the last, so blank lines
    // within a shape do not count. Unlike inkColumns() it does not clamp the range: from and to
    // must lie inside the image.
    int lines = 0;
    for (int y = row.top() + 1; y < row.bottom(); ++y)
        for (int x = from; x <= to; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                    std::abs(c.blue() - ground.blue()) > 90) {
                ++lines;
                break;
            }
        }
    return lines;
}

TEST(MenuRows, ARightToLeftMenuIsDrawnMirroredButItsTextsKeepTheirOwnOrder)
{
    RowMenuStyle style;
    auto rows = std::make_shared<MenuRows>();
    const auto menuIn = [&](Qt::LayoutDirection direction) {
        auto menu = std::make_unique<RowMenu>(style);
        // The direction is set before the rows are laid out and drawn. Both menus otherwise get
        // the same rows, so differences between the images come from the direction.
        menu->setLayoutDirection(direction);
        menu->setRows(rows);
        MenuRow settings = rowOf(QStringLiteral("Settings…"));
        settings.symbol = QStringLiteral("gearshape");
        MenuRow about = rowOf(QStringLiteral("About"), MenuTrailing::label(QStringLiteral("v0.1.0")));
        about.symbol = QStringLiteral("info.circle");
        MenuRow halves = rowOf(QStringLiteral("Halves"));
        halves.symbol = QStringLiteral("rectangle.split.2x1");
        for (MenuRow* r : {&settings, &about}) {
            auto* action = new QAction(menu.get());
            rows->add(action, *r);
            menu->addAction(action);
        }
        auto* item = new QAction(menu.get());
        rows->add(item, halves);
        menu->addAction(item);
        RowMenu* sub = menu->addRowSubmenu(item);
        auto* inner = new QAction(sub);
        rows->add(inner, rowOf(QStringLiteral("Left Half")));
        sub->addAction(inner);
        rows->layout(menu.get(), rows->minimumMenuWidth());
        // The menu is never shown, so it is given its size by hand before grab() draws it.
        menu->resize(menu->sizeHint());
        return menu;
    };
    auto ltr = menuIn(Qt::LeftToRight);
    auto rtl = menuIn(Qt::RightToLeft);
    // The checks use widget coordinates as pixel positions in the image, which fits a device pixel
    // ratio of 1.
    const QImage ltrImage = ltr->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage rtlImage = rtl->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int slot = rows->style().iconSlot;

    // The submenu's arrow stands at the left edge, inside the lead; the right edge stays empty
    // up to the icon.
    const QRect halves = rtl->actionGeometry(rtl->actions().at(2));
    EXPECT_FALSE(inkColumns(rtlImage, halves, halves.left() + 2, halves.left() + MenuRows::lead - 1).empty());
    EXPECT_TRUE(inkColumns(rtlImage, halves, halves.right() - MenuRows::lead + 2, halves.right() - 2).empty());
    // The icon sits at the right, where the left-to-right row has its arrow's room.
    const std::vector<int> icon =
        inkColumns(rtlImage, halves, halves.right() - MenuRows::lead - slot + 1, halves.right() - MenuRows::lead);
    ASSERT_FALSE(icon.empty());
    EXPECT_GE(icon.front(), halves.right() - MenuRows::lead - slot + 1);
    const QRect ltrHalves = ltr->actionGeometry(ltr->actions().at(2));
    // The same strip is empty in the left-to-right menu, so the ink found there in the mirrored
    // one is the arrow.
    EXPECT_TRUE(inkColumns(ltrImage, ltrHalves, ltrHalves.left() + 2, ltrHalves.left() + MenuRows::lead - 1).empty());

    // The trailing text at the left, past the tail; the title at the right, before the icon.
    const QRect about = rtl->actionGeometry(rtl->actions().at(1));
    // The chrome is made of the lead on the icon's side and this tail on the other side.
    const int tail = MenuRows::chrome - MenuRows::lead;
    // The search begins before the tail ends, so that text reaching too far left is caught by the
    // next check instead of being missed.
    const std::vector<int> version = inkColumns(rtlImage, about, about.left() + 2, about.left() + tail + 40);
    ASSERT_FALSE(version.empty());
    EXPECT_GE(version.front(), about.left() + tail - 1);

    // "Settings…" keeps its dots after the word: low ink at the title's right end, the tall "S" at
    // its left.
    const QRect rtlSettings = rtl->actionGeometry(rtl->actions().at(0));
    // The range stops short of the icon, so the first and last inked columns belong to the title
    // alone.
    const std::vector<int> word = inkColumns(rtlImage, rtlSettings, rtlSettings.left() + tail,
                                             rtlSettings.right() - MenuRows::lead - slot);
    ASSERT_FALSE(word.empty());
    const int dots = inkHeight(rtlImage, rtlSettings, word.back() - 2, word.back());
    const int letter = inkHeight(rtlImage, rtlSettings, word.front(), word.front() + 2);
    // Three columns are measured at each end. With a letter 9 pixels high, 9 / 2 is 4, so the dots
    // may cover at most 3 lines. Dots moved to the left end would turn the comparison round.
    EXPECT_LT(dots, letter / 2) << "right end " << dots << " px high, left end " << letter;
    // And stands against the icon, at the right.
    EXPECT_GE(word.back(), rtlSettings.right() - MenuRows::lead - slot - 4);
}

TEST(MenuRows, AMenuTallerThanItsScreenScrollsWithinTheScreen)
{
    RowMenuStyle style;
    auto rows = std::make_shared<MenuRows>();
    RowMenu menu(style);
    menu.setRows(rows);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    std::optional<int> rowHeight;
    // The row height is known only after the first row is added, hence the optional. Rows are
    // added until they fill twice the free height: with 800 free and rows of 22, 73 rows make
    // 1606, past the 1600 needed.
    while (!rowHeight || menu.actions().size() * *rowHeight < 2 * available.height()) {
        auto* action = new QAction(&menu);
        rows->add(action, rowOf(QStringLiteral("Row %1").arg(menu.actions().size())));
        menu.addAction(action);
        rowHeight = rows->sizeOf(action, &menu).height();
    }
    RowMenu* sub = menu.addRowSubmenu(menu.actions().front());
    // The division rounds down, so in that example the submenu gets 72 rows. That is 1584 high and
    // still far taller than the screen.
    for (int i = 0; i < 2 * available.height() / *rowHeight; ++i) {
        auto* action = new QAction(sub);
        rows->add(action, rowOf(QStringLiteral("Inner %1").arg(i)));
        sub->addAction(action);
    }
    rows->layout(sub, rows->minimumMenuWidth());
    const int rowWidth = rows->layout(&menu, rows->minimumMenuWidth());

    for (RowMenu* m : {&menu, sub}) {
        m->popup(available.topLeft() + QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
        // No taller than the screen's free area, and starting inside it (Qt leaves a frame's
        // width or two of room above the menu).
        EXPECT_LE(m->height(), available.height());
        EXPECT_TRUE(available.contains(m->geometry().topLeft()));
        // One column, and the last row is reached by scrolling to it.
        EXPECT_LT(m->width(), 2 * rowWidth);
        QAction* last = m->actions().back();
        // Making an action active scrolls it into view, and actionGeometry() then gives its
        // scrolled position. The menu's own rectangle must contain all of it.
        m->setActiveAction(last);
        QApplication::processEvents();
        EXPECT_TRUE(m->rect().contains(m->actionGeometry(last))) << "last row at " << m->actionGeometry(last).y();
        m->hide();
    }
}

// Option becomes Alt and command becomes Meta. A keypad digit keeps KeypadModifier, which sets it
// apart from the same digit in the top row. A code without a matching key gives an empty sequence
// even though a modifier is set, so no shortcut of modifiers alone appears.
TEST(MenuKeys, SequencesOfStoredCombinations)
{
    struct Case {
        const char* name;
        KeyCombo combo;
        QKeySequence keys;
    };
    const Case cases[] = {
        {"arrow, every modifier", KeyCombo(123, KeyCombo::control | KeyCombo::option | KeyCombo::shift | KeyCombo::command),
         QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier | Qt::Key_Left)},
        {"letter", KeyCombo(0, KeyCombo::control), QKeySequence(Qt::ControlModifier | Qt::Key_A)},
        {"comma", KeyCombo(43, KeyCombo::control), QKeySequence(Qt::ControlModifier | Qt::Key_Comma)},
        {"return", KeyCombo(36, KeyCombo::option), QKeySequence(Qt::AltModifier | Qt::Key_Return)},
        {"function key", KeyCombo(96, KeyCombo::control), QKeySequence(Qt::ControlModifier | Qt::Key_F5)},
        {"keypad digit", KeyCombo(83, KeyCombo::control), QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_1)},
        {"no key on a PC keyboard", KeyCombo(52, KeyCombo::control), QKeySequence()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menuKeys::sequence(c.combo), c.keys) << c.name;
}

} // namespace
} // namespace panefit::testing
