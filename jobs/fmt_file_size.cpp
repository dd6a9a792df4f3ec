#include "jobs/fmt_file_size.h"

namespace lumetta {

QString FmtFileSize(int64_t size)
{
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" b");
    if (size < 1000000) {
        // Integer arithmetic: printf would round the exact halves to even.
        const int64_t kb = (size + 512) / 1024;
        return QString::number(kb) + QStringLiteral(" Kb");
    }
    const int64_t hundredths = size / 10000 + (size % 10000 >= 5000 ? 1 : 0);
    return QStringLiteral("%1.%2 Mb")
        .arg(hundredths / 100)
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace lumetta
