#include "http/http_text.h"

#include <QList>
#include <QStringDecoder>

namespace lumetta::http {

namespace {

// The body is decoded in one piece: a sequence cut off at its end must come
// out as U+FFFD, not wait in the decoder for bytes that never come.
constexpr QStringConverter::Flags kWhole = QStringConverter::Flag::Stateless;

}  // namespace

QByteArray charsetOf(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value;
    }
    return {};
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData(), kWhole);
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, kWhole);
    return utf8.decode(body);
}

}  // namespace lumetta::http
