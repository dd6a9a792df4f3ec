#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

#include "http/http_client.h"
#include "support/qt_printers.h"
#include "support/test_certificates.h"
#include "support/test_http_server.h"

namespace lumetta::test {

using namespace std::chrono_literals;

// Keeps a download's body in memory, for comparing.
class MemorySink : public DownloadSink {
public:
    bool write(const char* data, qint64 size) override
    {
        bytes.append(data, qsizetype(size));
        return true;
    }
    QString errorString() const override { return {}; }
    QByteArray bytes;
};

// Takes `room` bytes, then fails as a full disk does.
class FullDiskSink : public DownloadSink {
public:
    explicit FullDiskSink(qint64 room) : room_(room) {}
    bool write(const char*, qint64 size) override
    {
        taken_ += size;
        return taken_ <= room_;
    }
    QString errorString() const override { return QStringLiteral("No space left on device"); }

private:
    qint64 room_;
    qint64 taken_ = 0;
};

// Runs `call`, which must throw HttpError, and returns that error.
inline HttpError httpErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HttpError& error) {
        return error;
    }
    ADD_FAILURE() << "no HttpError was thrown";
    return HttpError(HttpError::Kind::Network, QStringLiteral("<none>"));
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Requests against an HTTPS server on 127.0.0.1 that the process trusts
// through SSL_CERT_FILE; short limits so that failing cases end soon.
class HttpTest : public testing::Test {
protected:
    static void SetUpTestSuite() { trustTestCertificates(); }

    static HttpOptions quickOptions()
    {
        HttpOptions options;
        options.connectTimeout = 5s;
        options.stallTime = 2s;
        return options;
    }

    TestHttpServer server_;
    HttpOptions options_ = quickOptions();
};

}  // namespace lumetta::test
