/*
 * Frames a list of addresses into one length-prefixed message and reads it back. decode is called
 * on everything a connection has received so far. It tells apart a prefix that is worth waiting
 * on, a whole message, and bytes that can never become one.
 */
#include "launch/handoff_message.h"

#include <QStringDecoder>
#include <QtEndian>

namespace lumetta::handoff {

namespace {

Decoded malformed()
{
    return {Decoded::Status::Malformed, {}};
}

}  // namespace

QByteArray encode(const QStringList& links)
{
    QByteArray payload;
    for (const QString& link : links) {
        payload += link.toUtf8();
        payload += '\0';
    }
    QByteArray message(kMagic.data(), kMagic.size());
    char length[4];
    qToBigEndian(quint32(payload.size()), length);
    message.append(length, sizeof length);
    return message + payload;
}

Decoded decode(QByteArrayView received)
{
    // Checking only the bytes present lets a two-byte start such as "LV" wait for more, while a
    // wrong first byte is refused at once.
    if (!kMagic.startsWith(received.first(std::min(received.size(), kMagic.size()))))
        return malformed();
    if (received.size() < kHeaderSize)
        return {};
    const quint32 length = qFromBigEndian<quint32>(received.data() + kMagic.size());
    if (length > quint32(kMaxPayload))
        return malformed();
    const QByteArrayView payload = received.sliced(kHeaderSize);
    if (payload.size() < qsizetype(length))
        return {};
    // One message a connection: anything after it is not ours.
    if (payload.size() > qsizetype(length) || (length > 0 && !payload.endsWith('\0')))
        return malformed();

    Decoded decoded{Decoded::Status::Complete, {}};
    for (qsizetype start = 0; start < payload.size();) {
        const qsizetype end = payload.indexOf('\0', start);
        // A fresh stateless decoder for each address keeps an error in one from carrying into the
        // next; two zero bytes in a row give an empty address.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString link = utf8(payload.sliced(start, end - start));
        if (utf8.hasError())
            return malformed();
        decoded.links.append(std::move(link));
        start = end + 1;
    }
    return decoded;
}

}  // namespace lumetta::handoff
