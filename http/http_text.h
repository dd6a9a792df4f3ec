#pragma once

#include <QByteArray>
#include <QString>

namespace lumetta::http {

// The charset parameter of a Content-Type value ("text/html; charset=UTF-8"
// gives "UTF-8"), unquoted; empty when there is none.
QByteArray charsetOf(const QByteArray& contentType);

// A body as text by the charset its Content-Type names; UTF-8 when it names
// none or one that is not known here. Bytes that do not decode become U+FFFD,
// so nothing is dropped without a trace.
QString decodeBody(const QByteArray& body, const QByteArray& contentType);

}  // namespace lumetta::http
