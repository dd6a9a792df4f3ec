#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // A stand-in server writing to a program that has just been killed.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
