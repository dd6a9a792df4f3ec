/*
 * Test entry point for the tests without a GUI. It parses Google Test flags, enters a temporary
 * home, sets up global HTTP state and a core application with organisation and application names,
 * and then runs the tests.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "http/http_global.h"
#include "support/temp_home.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    lumetta::test::enterTemporaryHome();
    lumetta::HttpGlobal http;
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvanis"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetta Video Downloader"));
    return RUN_ALL_TESTS();
}
