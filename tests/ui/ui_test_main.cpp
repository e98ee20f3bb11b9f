// The kit's tests run with one QApplication for the whole process on the platform CTest sets
// (offscreen), with animations at their end state unless a test turns them on.

#include "ui/kit/animation.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStringLiteral("Fusion"));
    panefit::ui::animations::setEnabled(false);
    return RUN_ALL_TESTS();
}
