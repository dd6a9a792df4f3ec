// Links dropped on the main window go through Add as typed ones do.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTableView>

#include "app/add_link_fixture.h"
#include "intake/intake_texts.h"

namespace lumetta::test {
namespace {

using DropTest = AddLinkTest;

// A browser's link drag: the address as text/uri-list and as plain text.
std::unique_ptr<QMimeData> linkDrag(const QList<QUrl>& links)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(links);
    data->setText(links.value(0).toString());
    return data;
}

// Drags `data` over `target` (the drag goes to the first widget from it up
// that takes drops) and drops it there on the window, as the window system
// hands a drop over; true when the window took it.
bool drop(QWidget& window, QWidget* target, const QMimeData& data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(target->mapTo(&window, QPointF(at)), enter.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropped);
    EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
    return dropped.isAccepted();
}

TEST_F(DropTest, DroppedLinksAreAddedInTurnWithTheRefusalsOfTypedOnes)
{
    for (const char* path : {"/1", "/2"}) {
        VideoPage page;
        page.title = QStringLiteral("Clip ") + QString::fromLatin1(path + 1);
        page.stream720 = QByteArray("/stream") + path + ".flv";
        serveVideo(path, page);
    }
    T_mainForm& form = start();
    const auto links = linkDrag({QUrl(QStringLiteral("https://www.lumetta.com/1")),
                                 QUrl(QStringLiteral("https://www.lumetta.com/2")),
                                 QUrl(QStringLiteral("https://www.lumetta.com/1"))});
    ASSERT_TRUE(drop(form, form.MainListView->viewport(), *links));
    ASSERT_TRUE(waitUntil([&] { return form.items().rowCount() == 2 && !boxes_.shown.isEmpty(); }));
    EXPECT_EQ(cell(0, JobList::kVideo), QStringLiteral("Clip 1"));
    EXPECT_EQ(cell(1, JobList::kVideo), QStringLiteral("Clip 2"));
    // The same link a second time: the refusal a typed duplicate gets.
    EXPECT_EQ(boxes_.texts(), QStringList{texts::kNothingToAdd});
    EXPECT_EQ(server_.requests().size(), 4) << "two pages and two probes";
}

TEST_F(DropTest, OnTheLinkBoxToo)
{
    VideoPage page;
    serveVideo("/1", page);
    T_mainForm& form = start();
    const auto links = linkDrag({QUrl(QStringLiteral("https://www.lumetta.com/1"))});
    ASSERT_TRUE(drop(form, form.LinkAdvLUEdit, *links));
    EXPECT_TRUE(waitUntil([&] { return form.items().rowCount() == 1; }));
}

TEST_F(DropTest, WhatIsNoWebLinkIsNotTaken)
{
    T_mainForm& form = start();
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/clip.flv"))});
    QMimeData words;
    words.setText(QStringLiteral("a video I liked"));
    for (const QMimeData* data : {&file, &words})
        EXPECT_FALSE(drop(form, form.MainListView->viewport(), *data));
    QTest::qWait(50);
    EXPECT_TRUE(boxes_.shown.isEmpty());
    EXPECT_TRUE(server_.requests().isEmpty());
}

}  // namespace
}  // namespace lumetta::test
