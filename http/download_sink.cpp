/*
 * Passes pieces to a QIODevice, repeating partial writes until every byte is taken.
 */
#include "http/download_sink.h"

#include <QIODevice>

namespace lumetta {

bool QIODeviceSink::write(const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = device_.write(data, size);
        // Writing zero bytes also fails, which ends the loop.
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

QString QIODeviceSink::errorString() const
{
    return device_.errorString();
}

}  // namespace lumetta
