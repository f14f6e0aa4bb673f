// The report output tests draw with Qt Widgets (the chart layer): one application
// object for the whole run, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "main/core/ui/font_fallback.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontFallback();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
