/*
 * Checks which links may be followed, how CommonMark text becomes link markup, and how the widgets
 * that show links and notices react to clicks and keys. FakeDesktop stands in for the real desktop
 * and records calls in lists, so the tests read those lists and open no browser or file manager. A
 * link is filtered twice: linkedMarkup leaves refused links out of the markup, and activating a
 * refused address on a LinkedText still does nothing. Each fake is declared before the widgets
 * that receive it, so it outlives them.
 */
#include "ui/kit/linked_text.h"

#include "ui/desktop_services.h"
#include "ui/kit/notice_strip.h"
#include "ui/kit/board_button.h"
#include "ui/kit/kit_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace panefit::ui {
namespace {

// Records every request as text, in call order, and acts on none. With one list per route, a test
// can tell which way a link went and also that the other ways stayed unused.
class FakeDesktop final : public DesktopServices {
public:
    QStringList opened;
    QStringList shown;
    QStringList own;
    void openUrl(const QUrl& url) override { opened << url.toString(); }
    void showFile(const QString& path) override { shown << path; }
    void openOwnLink(const QString& link) override { own << link; }
};

TEST(FollowLinkTest, OnlyWebAndOwnLinksAreFollowed)
{
    const struct {
        const char* link;
        bool followed;
        bool own;
    } rows[] = {
        {"https://example.org/notes", true, false},
        {"HTTP://example.org", true, false},
        {"panefit://settings/shortcuts", true, true},
        {"panefit-dev://place/leftHalf", true, true},
        {"PaneFit://settings/About%20", true, true},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"mailto:someone@example.org", false, false},
        {"https://", false, false},
        {"settings/shortcuts", false, false},
    };
    for (const auto& row : rows) {
        // A fresh fake for each row keeps the expected counts at 0 or 1.
        FakeDesktop desktop;
        EXPECT_EQ(followLink(desktop, QString::fromUtf8(row.link)), row.followed) << row.link;
        EXPECT_EQ(desktop.own.size(), row.followed && row.own ? 1 : 0) << row.link;
        EXPECT_EQ(desktop.opened.size(), row.followed && !row.own ? 1 : 0) << row.link;
    }
    // Own links travel as their raw text: the handler decodes them itself.
    FakeDesktop desktop;
    // Decoding on the way would mean decoding twice, which would turn an escaped "%2520" into a
    // space instead of "%20".
    followLink(desktop, QStringLiteral("panefit://layout/Work%20Desk"));
    EXPECT_EQ(desktop.own, QStringList{QStringLiteral("panefit://layout/Work%20Desk")});
}

TEST(LinkedMarkupTest, CommonMarkWithoutHtmlKeepsOnlyFollowableLinks)
{
    const QFont font = Board::body();
    const auto tour = linkedMarkup(QStringLiteral("Change any of them in [Settings → Shortcuts](panefit://settings/shortcuts)."),
                                   QColor(185, 63, 15), font);
    EXPECT_EQ(tour.links, QStringList{QStringLiteral("panefit://settings/shortcuts")});
    EXPECT_TRUE(tour.html.contains(QStringLiteral("Settings → Shortcuts")));
    // The colour 185, 63, 15 is b93f0f in hexadecimal; the case of the digits is left open.
    EXPECT_TRUE(tour.html.contains(QStringLiteral("#b93f0f"), Qt::CaseInsensitive));

    const auto two = linkedMarkup(QStringLiteral("[a](https://a.example) and [b](https://b.example)"), Qt::red, font);
    EXPECT_EQ(two.links.size(), 2);

    const auto none = linkedMarkup(QStringLiteral("No links here."), Qt::red, font);
    EXPECT_TRUE(none.links.isEmpty());

    // One text holds raw HTML, two links with refused schemes, a bare address and an image.
    // CommonMark allows balanced parentheses in a target, so "[x](javascript:alert(1))" is a
    // proper link there, and its absence shows that the scheme was refused.
    const auto unsafe = linkedMarkup(QStringLiteral("<b>bold?</b> [x](javascript:alert(1)) [f](file:///etc/passwd) "
                                                    "https://bare.example ![img](file:///tmp/a.png)"),
                                     Qt::red, font);
    EXPECT_TRUE(unsafe.links.isEmpty());
    EXPECT_TRUE(unsafe.html.contains(QStringLiteral("&lt;b&gt;bold?&lt;/b&gt;")));
    EXPECT_FALSE(unsafe.html.contains(QStringLiteral("javascript")));
    // This covers both the file link and the image's source.
    EXPECT_FALSE(unsafe.html.contains(QStringLiteral("file:")));
    EXPECT_FALSE(unsafe.html.contains(QStringLiteral("href=\"https://bare")));
}

TEST(LinkedTextTest, AClickedLinkGoesThroughTheDesktopSeam)
{
    FakeDesktop desktop;
    LinkedText text(QStringLiteral("Open [Settings](panefit://settings/general) or [the web](https://example.org)."),
                    Ink::accentType, desktop);
    EXPECT_EQ(text.links().size(), 2);
    // Emitting the signal by hand replaces a mouse click, so no text position has to be worked
    // out.
    emit text.linkActivated(QStringLiteral("panefit://settings/general"));
    // This address is not in the text at all, and it must still reach neither list.
    emit text.linkActivated(QStringLiteral("file:///etc/passwd"));
    emit text.linkActivated(QStringLiteral("https://example.org"));
    EXPECT_EQ(desktop.own, QStringList{QStringLiteral("panefit://settings/general")});
    EXPECT_EQ(desktop.opened, QStringList{QStringLiteral("https://example.org")});
    // If this were true, QLabel would open links itself and not emit linkActivated, so the desktop
    // object would be bypassed.
    EXPECT_FALSE(text.openExternalLinks());
}

TEST(LinkedTextTest, TabStopsAtEachLinkAndNeverAtATextWithout)
{
    FakeDesktop desktop;
    // The window owns the four widgets below and deletes them at the end of the test.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new BoardButton(QStringLiteral("Before"), BoardButton::Kind::secondary, &window);
    // The object names are what the walk below reports as stops.
    before->setObjectName(QStringLiteral("before"));
    auto* plain = new LinkedText(QStringLiteral("No links, only **bold** words."), Ink::fore, desktop, &window);
    plain->setObjectName(QStringLiteral("plain"));
    auto* linked = new LinkedText(QStringLiteral("See [one](https://a.example) and [two](panefit://settings/about)."),
                                  Ink::fore, desktop, &window);
    linked->setObjectName(QStringLiteral("linked"));
    auto* after = new BoardButton(QStringLiteral("After"), BoardButton::Kind::secondary, &window);
    after->setObjectName(QStringLiteral("after"));
    for (QWidget* w : std::initializer_list<QWidget*>{before, plain, linked, after})
        layout->addWidget(w);
    window.show();
    QApplication::setActiveWindow(&window);
    // Key events follow the focus, which needs an active window, so nothing is pressed before
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::OtherFocusReason);

    // Each stop: the focused widget and, on a text, the link it marks (one the user can see).
    const auto walk = [](Qt::Key key, int count) {
        std::vector<std::string> stops;
        for (int i = 0; i < count; ++i) {
            // With no widget given, QTest sends the key to whatever has the focus at that moment,
            // so each press starts from the last stop.
            QTest::keyClick(static_cast<QWidget*>(nullptr), key);
            const QWidget* focus = QApplication::focusWidget();
            const auto* text = qobject_cast<const QLabel*>(focus);
            // QLabel selects the link that has the keyboard focus, so the selected text names the
            // marked link. "-" stands for no focus at all.
            stops.push_back(((focus ? focus->objectName() : QStringLiteral("-")) +
                             (text ? QLatin1Char(':') + text->selectedText() : QString()))
                                .toStdString());
        }
        return stops;
    };
    // The walks share the window's focus, so their order matters: each one begins where the one
    // before it ended. This one starts at "before", skips "plain" and wraps round from "after" to
    // "before".
    EXPECT_EQ(walk(Qt::Key_Tab, 4), (std::vector<std::string>{"linked:one", "linked:two", "after", "before"}));
    // Back in from below: the last link first.
    EXPECT_EQ(walk(Qt::Key_Tab, 3), (std::vector<std::string>{"linked:one", "linked:two", "after"}));
    // The focus is on "after" here, so going backwards enters the text at its second link.
    EXPECT_EQ(walk(Qt::Key_Backtab, 4), (std::vector<std::string>{"linked:two", "linked:one", "before", "after"}));
    EXPECT_EQ(walk(Qt::Key_Backtab, 1), (std::vector<std::string>{"linked:two"}));
}

TEST(NoticeStripTest, RevealOnlyWithAFileAndOnlyDismissRemoves)
{
    FakeDesktop desktop;
    int dismissed = 0;
    // The callback only counts, so the strip stays alive after its button is clicked.
    NoticeStrip plain(Notice{"save-failed", "<b>Could not save</b>", std::nullopt}, desktop, [&] { ++dismissed; });
    EXPECT_EQ(plain.reveal(), nullptr);
    // Plain text format keeps the tags in the message visible as characters.
    EXPECT_EQ(plain.text()->textFormat(), Qt::PlainText);
    plain.setObjectName(QStringLiteral("settings.notice.save-failed"));
    // The strip is named after it was built, so the button's name must follow that later change.
    EXPECT_EQ(plain.dismiss()->objectName(), QStringLiteral("settings.notice.save-failed.dismiss"));
    plain.dismiss()->click();
    EXPECT_EQ(dismissed, 1);

    NoticeStrip file(Notice{"unreadable-settings.json", "Unreadable", std::filesystem::path("/data/settings.json")}, desktop,
                     [&] { ++dismissed; });
    ASSERT_NE(file.reveal(), nullptr);
    EXPECT_EQ(file.reveal()->text(), QStringLiteral("Show in Files"));
    file.reveal()->click();
    EXPECT_EQ(desktop.shown, QStringList{QStringLiteral("/data/settings.json")});
    // The count is still 1 from the first strip: showing the file does not dismiss the notice.
    EXPECT_EQ(dismissed, 1);
}

TEST(BoardLinkTest, TheArrowFollowsOnlyExternalLinks)
{
    // Both links carry the same words, so any difference in width comes from the arrow.
    BoardLink inApp(QStringLiteral("Replay the tour"), false);
    BoardLink external(QStringLiteral("Replay the tour"), true);
    EXPECT_GT(external.sizeHint().width(), inApp.sizeHint().width() + 3);
    EXPECT_EQ(inApp.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

} // namespace
} // namespace panefit::ui
