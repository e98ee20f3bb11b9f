// Tab in reading order: a window whose Tab goes by where its controls stand, whatever order they
// were made in and however often they are made again.

#include "ui/kit/reading_order.h"

#include "support/tab_walk.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

namespace panefit::ui {
namespace {

using testing::namesOf;
using testing::tabWalk;

// A window that walks with the rule.
class Host final : public QWidget {
protected:
    // Qt passes a Tab or Backtab from the focused child up to its window, so this one override
    // decides for the buttons below it.
    bool focusNextPrevChild(bool next) override
    {
        // When the rule returns false, Qt's own focus chain takes over, which follows the order of
        // creation.
        return focusNextInReadingOrder(*this, next) || QWidget::focusNextPrevChild(next);
    }
};

// The text doubles as the object name that Desk::find searches for. The parent owns the button.
QPushButton* button(const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(name), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A column of rows beside a page; the page's content is made after the link below it, and the
// page's foot lays a row of dots over a row of buttons.
//
//   | rail.a |  content: one         |
//   | rail.b |           two   three |
//   |        |  help                 |
//   |        |  back   • •   done    |
class Desk {
public:
    // Creation order is kept apart from reading order on purpose: help is made before one, two and
    // three, and done before the dots. Qt's own chain would go rail.a, rail.b, help, back, done,
    // dot.0, dot.1, one, so a walk by creation cannot pass for a walk by place.
    explicit Desk(Qt::LayoutDirection direction)
    {
        // Children inherit the direction, so setting it on the window mirrors the rail, the page
        // and each row inside them.
        window->setLayoutDirection(direction);
        auto* row = new QHBoxLayout(window.get());
        auto* rail = new QWidget(window.get());
        auto* railColumn = new QVBoxLayout(rail);
        railColumn->addWidget(button("rail.a", rail));
        railColumn->addWidget(button("rail.b", rail));
        railColumn->addStretch(1);
        row->addWidget(rail);

        auto* page = new QWidget(window.get());
        m_pageColumn = new QVBoxLayout(page);
        m_pageColumn->addWidget(button("help", page));
        auto* foot = new QWidget(page);
        auto* layers = new QGridLayout(foot);
        auto* buttons = new QWidget(foot);
        auto* buttonRow = new QHBoxLayout(buttons);
        buttonRow->addWidget(button("back", buttons));
        // The stretch pushes back and done to the two ends and leaves the middle free for the
        // dots.
        buttonRow->addStretch(1);
        buttonRow->addWidget(button("done", buttons));
        layers->addWidget(buttons, 0, 0);
        auto* dots = new QWidget(foot);
        auto* dotRow = new QHBoxLayout(dots);
        dotRow->addWidget(button("dot.0", dots));
        dotRow->addWidget(button("dot.1", dots));
        // Both layers share cell 0,0. Centring keeps the dots at their own size between back and
        // done, so by place they are read between two buttons that belong to another parent.
        layers->addWidget(dots, 0, 0, Qt::AlignCenter);
        m_pageColumn->addWidget(foot);
        row->addWidget(page, 1);
        // Needs m_pageColumn, and comes last so that the content is the newest part of the page.
        build("one", "two", "three");

        window->resize(520, 300);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Only an active window has a focus widget, so the walks have to wait for this.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Makes the page's content anew, on top of the page, after everything else.
    void build(const char* top, const char* left, const char* right)
    {
        // Deleting the old content also destroys its buttons and takes it out of the layout. On
        // the first call the pointer is null and nothing happens.
        delete m_content;
        m_content = new QWidget(m_pageColumn->parentWidget());
        auto* column = new QVBoxLayout(m_content);
        column->addWidget(button(top, m_content));
        auto* pair = new QHBoxLayout;
        pair->addWidget(button(left, m_content));
        pair->addWidget(button(right, m_content));
        column->addLayout(pair);
        m_pageColumn->insertWidget(0, m_content);
        m_content->show();
        // Lets the pending layout run, so that the new buttons have their places before a walk
        // asks for them.
        QCoreApplication::processEvents();
    }

    // Searches all descendants and gives null when no widget has the name.
    QWidget* find(const char* name) const { return window->findChild<QWidget*>(QString::fromLatin1(name)); }

    // Owns the whole widget tree; the raw pointers below point into it.
    std::unique_ptr<Host> window = std::make_unique<Host>();

private:
    QVBoxLayout* m_pageColumn;
    QWidget* m_content = nullptr;
};

TEST(ReadingOrder, TabReadsColumnThenPageRowByRowAndShiftTabGoesBackThroughARebuild)
{
    // From rail.a, one round. Right to left everything stands mirrored and is read from the
    // right: the same round.
    const std::vector<std::string> round{"rail.b", "one", "two", "three", "help", "back", "dot.0", "dot.1", "done", "rail.a"};
    const std::vector<std::string> rebuilt{"rail.b", "four", "five", "six", "help", "back", "dot.0", "dot.1", "done", "rail.a"};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        // A fresh window for each direction, as the rebuild at the end of the pass replaces the
        // names.
        Desk desk(direction);
        desk.find("rail.a")->setFocus();
        EXPECT_EQ(namesOf(tabWalk(Qt::Key_Tab, round.size())), round);
        // The round backwards without its last stop, where the focus already is: done, dot.1,
        // dot.0 and so on to rail.b, then rail.a closes it.
        std::vector<std::string> back(round.rbegin() + 1, round.rend());
        back.push_back("rail.a");
        EXPECT_EQ(namesOf(tabWalk(Qt::Key_Backtab, round.size())), back);

        // The focus is back on rail.a, outside the content that is deleted here.
        desk.build("four", "five", "six");
        EXPECT_EQ(namesOf(tabWalk(Qt::Key_Tab, rebuilt.size())), rebuilt) << "after the page was made again";
    }
}

TEST(ReadingOrder, AFocusedControlThatGoesHandsTheFocusOnFromWhereItStood)
{
    Desk desk(Qt::LeftToRight);
    desk.find("two")->setFocus();
    // Qt moves the focus forward when the focused widget is hidden, which goes through the same
    // override as Tab.
    desk.find("two")->hide();
    EXPECT_EQ(QApplication::focusWidget(), desk.find("three"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), desk.find("one")) << "the hidden control is no stop";
    // With two hidden and three disabled, nothing in the content is left after one, so the next
    // stop is help.
    desk.find("three")->setEnabled(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), desk.find("help")) << "nor is a disabled one";
}

TEST(ReadingOrder, TheControlReachedIsScrolledIntoView)
{
    Host window;
    auto* column = new QVBoxLayout(&window);
    auto* area = new QScrollArea(&window);
    // The area itself must be no stop, or Backtab from below could land on it instead of on a row.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    for (const char* name : {"first", "second", "third"}) {
        QPushButton* row = button(name, content);
        // Three rows of 200 need at least 600 pixels in a window 240 high, so third starts out of
        // sight.
        row->setMinimumHeight(200);
        rows->addWidget(row);
    }
    area->setWidget(content);
    column->addWidget(area);
    column->addWidget(button("below", &window));
    window.resize(300, 240);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.findChild<QWidget*>(QStringLiteral("below"))->setFocus();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(namesOf({QApplication::focusWidget()}), std::vector<std::string>{"third"});
    const QWidget* third = QApplication::focusWidget();
    // The button's rectangle in viewport coordinates; it moves with the scrolling and misses the
    // viewport while the row is out of sight.
    const QRect shown(third->mapTo(area->viewport(), QPoint()), third->size());
    EXPECT_TRUE(area->viewport()->rect().intersects(shown)) << "scrolled to " << area->verticalScrollBar()->value();
}

} // namespace
} // namespace panefit::ui
