/*
 * Test entry point for widget tests. It chooses the offscreen platform unless QT_QPA_PLATFORM is
 * already set, enters a temporary home, sets up HTTP and a QApplication, and then runs the tests.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "app/windows.h"
#include "http/http_global.h"
#include "support/temp_home.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    lumetta::test::enterTemporaryHome();
    lumetta::HttpGlobal http;
    QApplication application(argc, argv);
    lumetta::describeApplication();
    return RUN_ALL_TESTS();
}
