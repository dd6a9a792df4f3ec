// A running download shows its speed and the time it has left, and its share
// as a bar; screen readers hear the same.
#include <QImage>
#include <QRegularExpression>

#include "blackbox/road.h"

namespace lumetta::blackbox {
namespace {

const QByteArray kPage = "/73055";
constexpr qint64 kStreamSize = 4 * 1024 * 1024;

class LiveFiguresTest : public RoadTest {
protected:
    // The first row's "Size" and "Progress" cells as a screen reader finds them.
    std::pair<AccessibleNode, AccessibleNode> firstRowFigures() const
    {
        for (const AccessibleNode& window : programWindows()) {
            const QList<const AccessibleNode*> cells = window.findAll([](const AccessibleNode& node) {
                return node.role == QLatin1String("table cell") || node.role == QLatin1String("cell");
            });
            if (cells.size() >= 3)
                return {*cells.at(1), *cells.at(2)};
        }
        return {};
    }
    // Where `node` is, in the main window's client area.
    QRect inMainWindow(const AccessibleNode& node) const
    {
        for (const AccessibleNode& window : programWindows()) {
            if (window.name == expectedMainTitle())
                return node.extents.translated(-window.extents.topLeft());
        }
        return {};
    }
    QImage mainWindowShot() const
    {
        return QImage::fromData(runTool(QStringLiteral("import"), {QStringLiteral("-window"), mainWindow(), QStringLiteral("png:-")}));
    }
};

TEST_F(LiveFiguresTest, ARunningDownloadShowsItsSpeedAndTimeLeftThenItsSizeAgain)
{
    test::TestResponse paced;
    paced.generatedSize = kStreamSize;
    paced.pieceInterval = 100ms;
    site_.offerVideo(kPage, {}, paced);
    startProgram();
    turnAutostartOn();
    addLink(kPage);

    static const QRegularExpression speed(QStringLiteral("^\\d+(\\.\\d\\d)? (b|Kb|Mb)/s$"));
    static const QRegularExpression share(QStringLiteral("^\\d{1,3}%$"));
    static const QRegularExpression said(
        QStringLiteral("^\\d+(\\.\\d\\d)? (b|Kb|Mb) of 4\\.19 Mb, \\d+(\\.\\d\\d)? (b|Kb|Mb)/s, \\d+:\\d\\d left$"));
    std::pair<AccessibleNode, AccessibleNode> figures;
    // Both cells say the same; the cells are read one after the other, so a
    // row that changed in between is read again.
    ASSERT_TRUE(waitFor([&] {
        figures = firstRowFigures();
        return speed.match(figures.first.name).hasMatch() && said.match(figures.second.description).hasMatch()
            && figures.first.description == figures.second.description;
    }, 60s)) << qPrintable(figures.first.name + u'|' + figures.second.name + u'|' + figures.first.description + u'|'
                           + figures.second.description);
    EXPECT_TRUE(share.match(figures.second.name).hasMatch()) << qPrintable(figures.second.name);

    ASSERT_TRUE(waitFor([&] { return firstRow().value(2) == QLatin1String("100%"); }, 60s))
        << qPrintable(firstRow().join(u'|'));
    EXPECT_EQ(firstRow().value(1), QStringLiteral("4.19 Mb"));
    const std::pair<AccessibleNode, AccessibleNode> after = firstRowFigures();
    ASSERT_EQ(after.second.name, QStringLiteral("100%")) << "the row's cells are not in the tree";
    EXPECT_TRUE(after.second.description.isEmpty());
}

TEST_F(LiveFiguresTest, AStalledDownloadSaysItsTimeLeftIsUnknownOverItsHalfFullBar)
{
    site_.offerVideo(kPage, {}, test::TestResponse::pausing(kStreamSize, kStreamSize / 2, 120s));
    startProgram();
    turnAutostartOn();
    addLink(kPage);
    std::pair<AccessibleNode, AccessibleNode> figures;
    ASSERT_TRUE(waitFor([&] {
        figures = firstRowFigures();
        return figures.first.name == QLatin1String("0 b/s") && figures.second.name == QLatin1String("50%");
    }, 60s)) << qPrintable(figures.first.name + u'|' + figures.second.name);
    EXPECT_EQ(figures.second.description, QStringLiteral("2.10 Mb of 4.19 Mb, 0 b/s, time left unknown"));

    // Filled on the left, empty on the right (the text stands in the middle).
    const QRect cell = inMainWindow(figures.second);
    ASSERT_FALSE(cell.isEmpty());
    const QImage shot = mainWindowShot();
    const QColor filled = shot.pixelColor(cell.left() + 5, cell.center().y());
    const QColor empty = shot.pixelColor(cell.right() - 5, cell.center().y());
    EXPECT_NE(filled, empty) << qPrintable(filled.name() + u' ' + empty.name());
}

}  // namespace
}  // namespace lumetta::blackbox
