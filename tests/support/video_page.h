#pragma once

#include <QByteArray>
#include <QString>

namespace lumetta::test {

// A video page of the primary site, shaped the way the grab reads it.
struct VideoPage {
    QString title = QStringLiteral("My clip");
    QString likes = QStringLiteral(" 87% ");
    QString views = QStringLiteral("12,345");
    // Stream paths on www.lumetta.com; an empty one is not offered. The 480
    // stream comes first in the page.
    QByteArray stream480 = "/stream/480.flv";
    QByteArray stream720 = "/stream/720.flv";

    QByteArray html() const
    {
        const auto source = [](const char* lines, const QByteArray& path) {
            // The player's sources are written with escaped slashes.
            QString address = QStringLiteral("https://www.lumetta.com") + QString::fromLatin1(path) + QStringLiteral("?id=73055");
            address.replace(QLatin1Char('/'), QStringLiteral("\\/"));
            return QStringLiteral("\"%1\",\"%2\",").arg(QLatin1String(lines), address);
        };
        QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title
            + QStringLiteral("</title></head>\n<body>\n<div class=\"rating\"><span class=\"percent-likes\">") + likes
            + QStringLiteral("</span> liked it</div>\n<table class=\"stats\"><tr><th>VIEWS</th><td>") + views
            + QStringLiteral("</td></tr></table>\n<script>var player = {sources: [");
        if (!stream480.isEmpty())
            html += source("480", stream480);
        if (!stream720.isEmpty())
            html += source("720", stream720);
        html += QStringLiteral("]};</script>\n</body></html>\n");
        return html.toUtf8();
    }
};

// The stream's address as the grab stores it.
inline QString streamUrl(const QByteArray& path)
{
    return QStringLiteral("https://www.lumetta.com") + QString::fromLatin1(path) + QStringLiteral("?id=73055&start=0");
}

}  // namespace lumetta::test
