// The application picker's popup on a dense screen: 1920 x 1080 at twice the density, 960 x 540
// logical pixels, as this executable's offscreen platform is set up (CMakeLists.txt). Wherever its
// field stands, the popup opens inside the screen.

#include "model/model_fixture.h"
#include "ui/layouts/app_icon_cache.h"
#include "ui/layouts/app_picker.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace panefit::testing {
namespace {

constexpr int rowHeight = 28;
constexpr int gap = 4;

class PickerOnScreen : public ModelFixture {
protected:
    void SetUp() override
    {
        addLaptop();
        for (int i = 0; i < 14; ++i) {
            const std::string n = std::to_string(i);
            desktop.installApplication({.bundleID = "org.example.App" + n, .name = "App " + n});
        }
        makeModel();
        icons.emplace(*model);
        host = std::make_unique<QWidget>();
        picker = new ui::AppPicker(*model, time, *icons, host.get());
        picker->move(20, 16);
        host->resize(300, 60);
        host->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { host.reset(); }

    QRect room() const { return host->screen()->availableGeometry(); }

    // Opens the picker with its field near `wanted` on the screen; the field's frame lands in
    // `field` (the window manager's frame may shift it a little).
    QRect openAt(QPoint wanted)
    {
        picker->closePopup();
        const QPoint inHost = picker->mapTo(host.get(), QPoint(0, 0));
        host->move(wanted - inHost);
        QCoreApplication::processEvents();
        field = QRect(picker->mapToGlobal(QPoint(0, 0)), picker->size());
        picker->openPopup();
        return picker->popup()->frameGeometry();
    }

    std::optional<ui::AppIconCache> icons;
    std::unique_ptr<QWidget> host;
    ui::AppPicker* picker = nullptr;
    QRect field;
};

TEST_F(PickerOnScreen, ThePopupOpensInsideTheScreenAndASearchShortensItTowardsTheField)
{
    ASSERT_EQ(room().size(), QSize(960, 540)) << "the screen this executable is set up with";
    const QRect screen = room();
    const struct {
        const char* name;
        QPoint field;
        bool above;
        bool allRows;
    } rows[] = {
        {"high on the screen: below, all ten rows", {100, 40}, false, true},
        {"low on the screen: above, all ten rows", {100, 480}, true, true},
        {"midway, where neither side holds it: below, fewer rows", {100, 256}, false, false},
        {"at the right edge: moved left", {screen.right() - 100, 40}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect popup = openAt(row.field);
        EXPECT_TRUE(screen.contains(popup)) << "popup at " << popup.x() << "," << popup.y() << ", " << popup.width()
                                            << " x " << popup.height();
        if (row.above)
            EXPECT_EQ(popup.bottom() + 1 + gap, field.top());
        else
            EXPECT_EQ(popup.top(), field.bottom() + 1 + gap);
        EXPECT_EQ(popup.left(), std::min(field.left(), screen.right() + 1 - popup.width()));
        const int list = picker->list()->height();
        if (row.allRows) {
            EXPECT_EQ(list, 10 * rowHeight);
        } else {
            EXPECT_EQ(list % rowHeight, 0);
            EXPECT_LT(list, 10 * rowHeight);
            EXPECT_LT(screen.bottom() - popup.bottom(), rowHeight) << "another row would have fit";
        }

        // A search that finds one row shortens it towards the field; clearing the search gives
        // back what it had.
        QTest::keyClicks(picker->searchField(), QStringLiteral("App 7"));
        ASSERT_EQ(picker->list()->count(), 1);
        const QRect found = picker->popup()->frameGeometry();
        EXPECT_EQ(found.height(), popup.height() - list + rowHeight);
        if (row.above)
            EXPECT_EQ(found.bottom(), popup.bottom());
        else
            EXPECT_EQ(found.top(), popup.top());
        picker->searchField()->clear();
        EXPECT_EQ(picker->popup()->frameGeometry(), popup);
    }
    picker->closePopup();
}

} // namespace
} // namespace panefit::testing
