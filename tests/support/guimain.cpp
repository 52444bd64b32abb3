// The main of the widget tests: a QApplication (offscreen in ctest) around GoogleTest.

// own
#include "sprites/basepaint.h"
// Qt
#include <QApplication>
// third-party
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Widget tests draw offscreen, also when ctest lists them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    RegisterFontSubstitutions();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
