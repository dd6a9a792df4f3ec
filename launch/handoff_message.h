#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace lumetta::handoff {

// What a second start sends to the running program, one message a
// connection:
//   "LVD1", the payload's length (4 bytes, big-endian), the payload:
//   each address in UTF-8 followed by a zero byte (none: just show the window).
// The running program answers kAccepted once it has taken the message.
inline constexpr QByteArrayView kMagic("LVD1");
inline constexpr qsizetype kHeaderSize = 8;
// Larger than any command line Linux can pass (at most 6 MiB of arguments
// and environment together), so one message always carries every address;
// a length beyond it is refused before anything is read.
inline constexpr qsizetype kMaxPayload = 8 * 1024 * 1024;
inline constexpr char kAccepted = 'A';

QByteArray encode(const QStringList& links);

struct Decoded {
    enum class Status {
        Incomplete,  // a prefix of a message: wait for more
        Complete,    // exactly one message
        Malformed,   // never a message, whatever follows
    };
    Status status = Status::Incomplete;
    QStringList links;
};

// Reads what a connection has received so far.
Decoded decode(QByteArrayView received);

}  // namespace lumetta::handoff
