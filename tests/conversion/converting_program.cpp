// Stands in for the program during a conversion: runs one through
// RunConverter in a worker thread, as a download does, until it is killed or
// its standard input ends; then it ends the way the program's Exit does with
// workers still running, without waiting for them.
//
//   converting_program <converter> <output>

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "conversion/run_converter.h"
#include "media_tools.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: converting_program <converter> <output>\n");
        return 2;
    }
    const QString converter = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QThread* download = QThread::create([converter, output] {
        lumetta::RunConverter(converter, lumetta::test::longConversionArguments(output), [] { return false; },
                              [](int64_t) {});
    });
    download->start();

    std::string line;
    std::getline(std::cin, line);
    std::fflush(nullptr);
    std::_Exit(0);
}
