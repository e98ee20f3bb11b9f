// The Redoza Red pane through the settings window: read from the log when it appears, one card
// per local day with its tally, rows in log order, and other programs' texts shown as they are.

#include "settings/settings_window_fixture.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/sheet.h"
#include "ui/settings/card_list.h"
#include "ui/settings/elided_text.h"
#include "ui/settings/tremor_log/tremor_log_pane.h"

#include <QRegularExpression>

#include <fstream>

namespace panefit::testing {
namespace {

using namespace std::chrono_literals;

class TremorLogPaneTest : public SettingsWindowFixture {
protected:
    // 2026-03-01T09:00Z is 10:00 in Berlin.
    void log(Duration ago, std::string action, std::string app, std::string window, ActivityFrame to = {0, 33, 756, 949},
             std::string detail = {})
    {
        const WallTime date = time.now() - std::chrono::duration_cast<WallTime::duration>(ago);
        const std::optional<Placement> p = placement::fromRawValue(action);
        std::string title = action == "layout" ? "Layout: Desk" : p ? std::string(placement::title(*p)) : "Left Half";
        model->activityLog().append(ActivityEntry{date, std::move(action), std::move(title), std::move(app),
                                                  std::move(window), "Built-in Display", {}, to, std::move(detail)});
    }
    TremorLogPane& show()
    {
        open();
        window->setPane(SettingsPane::tremorLog);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return *window->findChild<TremorLogPane*>();
    }
    std::vector<ui::Sheet*> cards(TremorLogPane& pane) const
    {
        std::vector<ui::Sheet*> out;
        for (int i = 0;; ++i) {
            auto* card = pane.findChild<ui::Sheet*>(QStringLiteral("tremorLog.day.") + QString::number(i));
            if (!card)
                return out;
            out.push_back(card);
        }
    }
    static QStringList texts(QWidget* card, const char* name)
    {
        QStringList out;
        for (QWidget* w : card->findChildren<QWidget*>(QString::fromUtf8(name))) {
            if (auto* label = qobject_cast<QLabel*>(w))
                out << label->text();
            else if (auto* elided = qobject_cast<ElidedText*>(w))
                out << elided->text();
        }
        return out;
    }
};

TEST_F(TremorLogPaneTest, AnEmptyLogShowsOnlyTheEmptyState)
{
    TremorLogPane& pane = show();
    ASSERT_NE(pane.emptyState(), nullptr);
    EXPECT_EQ(pane.list(), nullptr);
    EXPECT_TRUE(cards(pane).empty());
}

TEST_F(TremorLogPaneTest, ReadsTheLogWhenItAppearsAndGroupsByLocalDay)
{
    // The morning: three moves and a refusal; the evening before, across Berlin's midnight, a
    // placed layout pane and a refusal.
    log(11h, "layout", "Text Editor", "notes.md");  // 23:00 Sat
    log(10h + 30min, "refused", "Steam", "is in full screen"); // 23:30 Sat
    log(58min, "leftHalf", "Terminal", "bash");     // 9:02
    log(45min, "maximize", "Firefox", "Mozilla");   // 9:15
    log(30min, "refused", "Calculator", "would not let its window move"); // 9:30
    log(15min, "center", "Files", "Documents");     // 9:45
    model->setActivity({});

    TremorLogPane& pane = show();
    const std::vector<ui::Sheet*> days = cards(pane);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0]->kicker()->text(), QStringLiteral("SUN MAR 1"));
    EXPECT_EQ(days[0]->dimension()->text(), QStringLiteral("3 moves, 1 refused"));
    EXPECT_EQ(texts(days[0], "tremorLog.time"),
              (QStringList{"9:45 AM", "9:30 AM", "9:15 AM", "9:02 AM"}));
    EXPECT_EQ(days[0]->findChildren<ui::SheetRule*>().size(), 3);
    EXPECT_EQ(days[1]->kicker()->text(), QStringLiteral("SAT FEB 28"));
    EXPECT_EQ(days[1]->dimension()->text(), QStringLiteral("1 move, 1 refused"));
    EXPECT_EQ(texts(days[1], "tremorLog.time"), (QStringList{"11:30 PM", "11:00 PM"}));

    // A refusal shows its reason and REFUSED; a move its size.
    EXPECT_EQ(texts(days[0], "tremorLog.size"),
              (QStringList{"756×949 on Built-in Display", "756×949 on Built-in Display", "756×949 on Built-in Display"}));
    EXPECT_EQ(days[0]->findChildren<QWidget*>("tremorLog.refused").size(), 1);
    EXPECT_EQ(texts(days[0], "tremorLog.window").at(1), QStringLiteral("would not let its window move"));
}

TEST_F(TremorLogPaneTest, AMoveThatDidNotLandSaysWhyUnderItsRowAndToScreenReaders)
{
    // Newest first: a move held at its minimum, one that landed, a refusal, and a line written
    // before moves carried a detail (no "detail" key), which reads as one that landed.
    log(40min, "refused", "Calculator", "would not let its window move");
    std::ofstream(model->activityLog().url(), std::ios::app)
        << R"({"date":"2026-03-01T08:30:00Z","action":"rightHalf","title":"Right Half","app":"Files",)"
        << R"("window":"","display":"Built-in Display","from":[0,0,800,600],"to":[756,33,756,949]})" << "\n";
    log(20min, "leftHalf", "Terminal", "bash");
    const std::string held = "kept its minimum size 365\u00D7508";
    log(10min, "leftThird", "Calculator", "Calculator", {0, 33, 365, 508}, held);
    TremorLogPane& pane = show();
    const std::vector<ui::Sheet*> days = cards(pane);
    ASSERT_EQ(days.size(), 1u);
    const QList<QWidget*> rows = days[0]->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^tremorLog\\.(move|refusal)$")));
    ASSERT_EQ(rows.size(), 4);

    // Only the held move has the second line; the size above it is the size the window has.
    EXPECT_EQ(texts(days[0], "tremorLog.detail"), QStringList{QString::fromStdString(held)});
    EXPECT_EQ(texts(rows[0], "tremorLog.size"), QStringList{"365×508 on Built-in Display"});
    auto* detail = rows[0]->findChild<ElidedText*>("tremorLog.detail");
    ASSERT_NE(detail, nullptr);
    EXPECT_GT(detail->mapTo(rows[0], QPoint(0, 0)).y(), rows[0]->findChild<QWidget*>("tremorLog.title")->geometry().bottom());
    EXPECT_EQ(detail->mapTo(rows[0], QPoint(0, 0)).x(), rows[0]->findChild<QWidget*>("tremorLog.title")->x());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(rows[i]->findChild<QWidget*>("tremorLog.detail"), nullptr) << i;

    EXPECT_EQ(rows[0]->accessibleName(),
              QStringLiteral("9:50 AM, Left Third, Calculator, Calculator, 365×508 on Built-in Display, kept its minimum size 365×508"));
    EXPECT_EQ(rows[1]->accessibleName(), QStringLiteral("9:40 AM, Left Half, Terminal, bash, 756×949 on Built-in Display"));
    EXPECT_EQ(rows[2]->accessibleName(), QStringLiteral("9:30 AM, Right Half, Files, 756×949 on Built-in Display"));
    EXPECT_EQ(rows[3]->accessibleName(),
              QStringLiteral("9:20 AM, Left Half, Calculator, would not let its window move, refused"));
}

TEST_F(TremorLogPaneTest, TitlesAndNamesFromOtherProgramsAreShownLiterallyAndNeverWidenThePage)
{
    const std::string html = "<b>Inbox</b> &amp; <img src=x>";
    const std::string longName(400, 'W');
    log(5min, "leftHalf", longName, html, {0, 0, 640.6, 399.9});
    TremorLogPane& pane = show();
    const std::vector<ui::Sheet*> days = cards(pane);
    ASSERT_EQ(days.size(), 1u);
    auto* title = days[0]->findChild<ElidedText*>("tremorLog.window");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString::fromStdString(html));
    EXPECT_EQ(texts(days[0], "tremorLog.size"), QStringList{"640×399 on Built-in Display"});

    auto* app = days[0]->findChild<ElidedText*>("tremorLog.app");
    EXPECT_LE(app->width(), 200);
    EXPECT_TRUE(app->shownText().endsWith(QChar(0x2026)));
    // The page keeps the window's width: nothing scrolls sideways, the row fits its card.
    EXPECT_LE(days[0]->width(), pane.width());
    EXPECT_LE(days[0]->minimumSizeHint().width(), pane.width());
}

TEST_F(TremorLogPaneTest, NamesOfThousandsOfCharactersEllipsizeAndEveryResultStaysOnTheCard)
{
    // Every text another program gives, 5,000 characters long, beside ordinary rows.
    const std::string huge(5000, 'W');
    log(20min, "leftHalf", "Terminal", "bash", {0, 0, 800, 1000});
    model->activityLog().append(ActivityEntry{time.now() - std::chrono::minutes(10), "rightHalf", huge, huge, huge, huge,
                                              {}, {0, 0, 800, 1000}, huge});
    log(5min, "refused", huge, huge);
    TremorLogPane& pane = show();
    const std::vector<ui::Sheet*> days = cards(pane);
    ASSERT_EQ(days.size(), 1u);
    ui::Sheet* card = days[0];
    auto* list = pane.list();
    ASSERT_NE(list, nullptr);
    // The card stays inside the viewport, clear of the scroll bar.
    EXPECT_LE(card->mapTo(list->viewport(), QPoint(card->width(), 0)).x(), list->viewport()->width());

    // Each row's result is whole and inside the card, after every column that elides.
    const QRect inside = card->rect().adjusted(1, 1, -1, -1);
    const auto results = card->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^tremorLog\\.(size|refused)$")));
    ASSERT_EQ(results.size(), 3);
    for (QWidget* result : results) {
        const QRect shown(result->mapTo(card, QPoint(0, 0)), result->size());
        EXPECT_TRUE(inside.contains(shown)) << result->objectName().toStdString();
        EXPECT_GE(result->width(), result->minimumSizeHint().width()) << result->objectName().toStdString();
    }
    // Why the long move did not land is cut at the card's edge too.
    auto* detail = card->findChild<ElidedText*>(QStringLiteral("tremorLog.detail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(inside.contains(QRect(detail->mapTo(card, QPoint(0, 0)), detail->size())));
    // The size text names the display cut short, but always its size.
    auto* size = card->findChildren<QWidget*>(QStringLiteral("tremorLog.size")).at(0);
    auto* sizeText = qobject_cast<ElidedText*>(size);
    ASSERT_NE(sizeText, nullptr);
    EXPECT_TRUE(sizeText->shownText().startsWith(QStringLiteral("800×1000 on W")));
    EXPECT_TRUE(sizeText->shownText().endsWith(QChar(0x2026)));
    for (const char* name : {"tremorLog.title", "tremorLog.app", "tremorLog.window", "tremorLog.detail"}) {
        for (auto* text : card->findChildren<ElidedText*>(QString::fromUtf8(name))) {
            if (text->text().size() == 5000) {
                EXPECT_TRUE(text->shownText().endsWith(QChar(0x2026))) << name;
            }
        }
    }
}

} // namespace
} // namespace panefit::testing
