// Downloads a large generated stream from the loopback TLS server into a sink
// that only counts, and prints the rate and the process's peak memory: the
// body must stream through, not pile up.
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

#include "download/http_client.h"
#include "download/http_global.h"
#include "support/test_certificates.h"
#include "support/test_http_server.h"

namespace {

class CountingSink : public lumetta::DownloadSink {
public:
    bool write(const char*, qint64 size) override
    {
        bytes += size;
        return true;
    }
    QString errorString() const override { return {}; }
    qint64 bytes = 0;
};

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main()
{
    constexpr qint64 kSize = 1024LL * 1024 * 1024;
    lumetta::HttpGlobal http;
    lumetta::test::trustTestCertificates();
    lumetta::test::TestHttpServer server;
    lumetta::test::TestResponse stream;
    stream.generatedSize = kSize;
    server.route("/stream", stream);

    const long before = peakKilobytes();
    CountingSink sink;
    const auto start = std::chrono::steady_clock::now();
    lumetta::http::download(server.url("/stream"), lumetta::HttpOptions{}, sink);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("downloaded %lld bytes in %.2f s (%.1f MiB/s)\n", static_cast<long long>(sink.bytes), seconds,
                double(sink.bytes) / (1024.0 * 1024.0) / seconds);
    std::printf("peak memory %ld KiB before, %ld KiB after\n", before, peakKilobytes());
    return sink.bytes == kSize ? 0 : 1;
}
