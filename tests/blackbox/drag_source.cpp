// Stands in for a browser whose link is dragged out: a small window that,
// when pressed, starts a drag of the link given on its command line, as a
// browser offers a link (text/uri-list and text/plain).
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>

namespace {

class LinkSource : public QLabel {
public:
    explicit LinkSource(const QString& link) : QLabel(link), link_(link) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* data = new QMimeData;
        data->setUrls({QUrl(link_)});
        data->setText(link_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        std::printf("%s\n", done == Qt::IgnoreAction ? "not dropped" : "dropped");
        std::fflush(stdout);
    }

private:
    QString link_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LINK\n", argv[0]);
        return 2;
    }
    LinkSource source(QString::fromLocal8Bit(argv[1]));
    source.setWindowTitle(QStringLiteral("link source"));
    source.resize(240, 80);
    source.move(0, 800);
    source.show();
    return QApplication::exec();
}
