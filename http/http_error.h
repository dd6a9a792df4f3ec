#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

namespace lumetta {

// The one failure of an HTTP request. The message is meant for a person
// ("Could not resolve host: www.lumetta.com",
// "The requested URL returned error: 404"); the kind lets a caller tell a
// stop it asked for from a real failure.
class HttpError : public std::runtime_error {
public:
    enum class Kind {
        Stopped,      // the caller's stop flag ended the request
        Network,      // resolve, connect, reset, stall, short body, redirects...
        HttpStatus,   // the final response had an error status
        Tls,          // handshake or certificate check failed
        Proxy,        // the proxy settings are unusable or the proxy refused us
        LocalWrite,   // the sink could not store the body
        TooLarge,     // a page beyond the size a page may have
    };

    HttpError(Kind kind, const QString& message, int curlCode = 0, long httpStatus = 0,
              QList<QByteArray> responseHeaders = {})
        : std::runtime_error(message.toStdString()),
          kind_(kind),
          message_(message),
          curlCode_(curlCode),
          httpStatus_(httpStatus),
          responseHeaders_(std::move(responseHeaders))
    {
    }

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    // libcurl's result code, 0 when the failure was found before or after it.
    int curlCode() const { return curlCode_; }
    // The status of the last response (or of the proxy's CONNECT answer for
    // Kind::Proxy), 0 when none was received.
    long httpStatus() const { return httpStatus_; }
    // The header lines of the last response ("Retry-After: 30"), as received;
    // empty when none was received.
    const QList<QByteArray>& responseHeaders() const { return responseHeaders_; }

private:
    Kind kind_;
    QString message_;
    int curlCode_;
    long httpStatus_;
    QList<QByteArray> responseHeaders_;
};

}  // namespace lumetta
