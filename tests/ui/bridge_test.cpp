/*
 * Checks that ModelBridge turns the model's changes into changed signals on a later event loop
 * turn, one per field however often it changed. A view may therefore delete widgets in its
 * handler, even the one whose click caused the change, because that click has already returned.
 */
#include "ui/model_bridge.h"

#include "model/model_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace panefit::ui {
namespace {

class ModelBridgeTest : public panefit::testing::ModelFixture {};

TEST_F(ModelBridgeTest, DeliversEachChangedFieldOnceOnTheNextTurn)
{
    AppModel& m = makeModel();
    ModelBridge bridge(m);
    std::vector<ModelField> heard;
    QObject::connect(&bridge, &ModelBridge::changed, [&](ModelField f) { heard.push_back(f); });
    m.post(Notice{"a", "one", std::nullopt});
    m.post(Notice{"b", "two", std::nullopt});
    // Negating the current value makes this a real change whatever the fixture starts with.
    m.setAccessibilityTrusted(!m.accessibilityTrusted());
    EXPECT_TRUE(heard.empty()) << "nothing inside the model's operation";
    QApplication::processEvents();
    // The two notices collapse into one signal, and the fields come in the order they first
    // changed.
    EXPECT_EQ(heard, (std::vector<ModelField>{ModelField::notices, ModelField::accessibilityTrusted}));
}

TEST_F(ModelBridgeTest, AViewMayDeleteTheWidgetWhoseClickChangedTheModel)
{
    AppModel& m = makeModel();
    ModelBridge bridge(m);
    QWidget view;
    QPointer<QPushButton> dismiss = new QPushButton(QStringLiteral("Dismiss"), &view);
    m.post(Notice{"save-failed", "x", std::nullopt});
    QApplication::processEvents();
    QObject::connect(dismiss, &QPushButton::clicked, [&] { m.dismissNotice("save-failed"); });
    // The view rebuilds its strips when notices change: the button goes away.
    QObject::connect(&bridge, &ModelBridge::changed, &view, [&](ModelField f) {
        // QPointer turns null when the button is deleted, so a later notices signal finds nothing
        // to delete.
        if (f == ModelField::notices && dismiss)
            delete dismiss.data();
    });
    dismiss->click();
    EXPECT_FALSE(dismiss.isNull()) << "still alive inside its own signal";
    QApplication::processEvents();
    EXPECT_TRUE(dismiss.isNull());
    EXPECT_TRUE(m.notices().empty());
}

} // namespace
} // namespace panefit::ui
