// A link dragged from another program and dropped on the window is added as
// a typed one is: the same Add, the same refusals.
#include <QProcess>
#include <QThread>

#include "blackbox/road.h"
#include "intake/intake_texts.h"

namespace lumetta::blackbox {
namespace {

const QByteArray kPage = "/73055";

class DropTest : public RoadTest {
protected:
    void TearDown() override
    {
        source_.kill();
        source_.waitForFinished(5000);
        RoadTest::TearDown();
    }

    // Drags `link` out of a window of another program (a browser's link
    // drag) and drops it at `at` in the main window.
    void dropLink(const QString& link, QPoint at)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), programEnvironment().value(QStringLiteral("DISPLAY")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        source_.setProcessEnvironment(environment);
        source_.start(QStringLiteral(LUMETTA_LINK_SOURCE), {link});
        const std::optional<WindowId> source = waitForWindow(QStringLiteral("^link source$"));
        ASSERT_TRUE(source) << "no link source";
        // Pressed, moved over the window in steps as a hand moves, released.
        runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), *source,
                                            QStringLiteral("60"), QStringLiteral("40"), QStringLiteral("mousedown"),
                                            QStringLiteral("1")});
        for (int step = 0; step <= 4; ++step) {
            QThread::msleep(150);
            const QPoint near = at + QPoint(10 * (4 - step), 10 * (4 - step));
            runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), mainWindow(),
                                                QString::number(near.x()), QString::number(near.y())});
        }
        QThread::msleep(300);
        runTool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    QProcess source_;
};

TEST_F(DropTest, ALinkDroppedOnTheLinkBoxIsAddedAsATypedOneIs)
{
    site_.offerVideo(kPage);
    startProgram();
    dropLink(PrimarySite::link(kPage), place::kLinkBox);
    EXPECT_TRUE(waitFor([&] { return site_.requestsFor(kPage).size() == 1; })) << "the page was not asked for";
    EXPECT_TRUE(waitFor([&] { return firstRow().value(0) == QLatin1String("My clip"); }))
        << qPrintable(firstRow().join(u'|'));
    EXPECT_TRUE(visibleWindows(QStringLiteral("^Error")).isEmpty());
}

TEST_F(DropTest, ALinkOfASiteWithoutAGrabberDroppedOnTheListIsRefusedAsATypedOneIs)
{
    startProgram();
    dropLink(QStringLiteral("http://www.youtube.com/watch?v=abc"), place::kFirstRow);
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Error")));
    EXPECT_EQ(boxText(), texts::kNothingToAdd);
    EXPECT_TRUE(listRows().isEmpty());
}

}  // namespace
}  // namespace lumetta::blackbox
