/*
 * Builds the fake video site on a local test server. Each offerVideo overload ends in the list
 * version, which serves the page's HTML at its path and the same responses, in turn, at each of
 * the page's non-empty stream paths. testVideo makes real video bytes with the media tools once
 * per length and keeps them.
 */
#include "blackbox/primary_site.h"

#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "conversion/media_tools.h"

namespace lumetta::blackbox {

void PrimarySite::offerVideo(const QByteArray& path, const test::VideoPage& page, const test::TestResponse& stream)
{
    offerVideo(path, page, QList<test::TestResponse>{stream});
}

void PrimarySite::offerVideo(const QByteArray& path, const test::VideoPage& page,
                             const QList<test::TestResponse>& inTurn)
{
    server_.route(path, test::TestResponse::text(page.html(), "text/html; charset=utf-8"));
    // An empty stream path is skipped, so a page can offer one quality or both.
    for (const QByteArray& streamPath : {page.stream480, page.stream720}) {
        if (!streamPath.isEmpty())
            server_.route(streamPath, inTurn);
    }
}

void PrimarySite::offerVideo(const QByteArray& path, const test::VideoPage& page, qint64 size)
{
    test::TestResponse stream;
    stream.generatedSize = size;
    offerVideo(path, page, stream);
}

QString PrimarySite::link(const QByteArray& path)
{
    // Always an http link, since the tests expect https links on the clipboard not to be taken.
    return QStringLiteral("http://www.lumetta.com") + QString::fromLatin1(path);
}

QList<test::ReceivedRequest> PrimarySite::requestsFor(const QByteArray& path) const
{
    return server_.requestsFor(path);
}

const QByteArray& testVideo(int seconds)
{
    // Cached by length: each length of clip is made only once per test run.
    static std::map<int, QByteArray> made;
    QByteArray& video = made[seconds];
    // An empty entry means the clip is not made yet, so a failed read would be tried again next
    // time.
    if (video.isEmpty()) {
        // The folder and the file are removed when this block ends, after the bytes have been read
        // into the cache.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("clip.flv"));
        if (!test::makeTestVideo(path, seconds))
            throw std::runtime_error("ffmpeg could not make the test video");
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        video = file.readAll();
    }
    // A reference into the static map, which stays valid because std::map never moves its entries.
    return video;
}

}  // namespace lumetta::blackbox
