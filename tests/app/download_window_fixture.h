#pragma once

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMap>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

#include "app/main_form_fixture.h"
#include "support/test_certificates.h"
#include "support/test_http_server.h"

namespace lumetta::test {

using namespace std::chrono_literals;

constexpr int kDownloadTimeoutMs = 60'000;

// Every text each row's Progress cell took, by the row's title: the rows
// move when one above them is removed, the titles stay.
class ProgressLog {
public:
    explicit ProgressLog(JobList& jobs) : jobs_(jobs)
    {
        connection_ = QObject::connect(&jobs, &QAbstractItemModel::dataChanged,
                                       [this](const QModelIndex& from, const QModelIndex& to) {
                                           for (int row = from.row(); row <= to.row(); ++row)
                                               note(jobs_.at(row));
                                       });
    }
    ~ProgressLog() { QObject::disconnect(connection_); }
    ProgressLog(const ProgressLog&) = delete;
    ProgressLog& operator=(const ProgressLog&) = delete;

    QStringList of(const QString& title) const { return shown_.value(title); }

private:
    void note(const TItem& job)
    {
        QStringList& texts = shown_[job.title];
        if (texts.isEmpty() || texts.last() != job.progressText)
            texts.append(job.progressText);
    }

    JobList& jobs_;
    QMetaObject::Connection connection_;
    QMap<QString, QStringList> shown_;
};

// The main window over the loopback TLS server, with a save folder and an
// empty program folder (no converter: a download keeps its own format).
// Windows are destroyed only after every download has ended.
class DownloadWindowTest : public MainFormTest {
protected:
    static void SetUpTestSuite() { trustTestCertificates(); }

    void SetUp() override
    {
        MainFormTest::SetUp();
        services_.http.connectTimeout = 5s;
        services_.http.stallTime = 2s;
        // A download whose address is refused grabs its page again: here.
        services_.http.connectTo = {server_.connectToEntry()};
        services_.programFolder = programDir_.path();
    }

    void TearDown() override
    {
        if (windows_ && !waitForDownloads()) {
            ADD_FAILURE() << "downloads still running at the end of the test";
            // Better leaked than freed under a running worker.
            (void)windows_.release();
        }
        MainFormTest::TearDown();
    }

    T_mainForm& form() { return *windows_->_mainForm; }

    // A job as a grab leaves it, with its row, selected.
    int addJob(const QString& title, const QString& url, qint64 size, const QString& saveto)
    {
        JobList& jobs = form().items();
        jobs.new_item(9, QStringLiteral("http://www.lumetta.com/watch?v=") + title);
        const int last = jobs.count() - 1;
        jobs.update(last, [&](TItem& job) {
            job.title = title;
            job.url = url;
            job.size = size;
            job.saveto = saveto;
            job.filename = title;
            job.format = 0;
            job.status = kStatusReady;
        });
        form().add_row();
        return last;
    }
    int addJob(const QString& title, const QString& url, qint64 size)
    {
        return addJob(title, url, size, saveDir_.path());
    }

    void select(int row)
    {
        form().MainListView->selectionModel()->setCurrentIndex(
            form().items().index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    const TItem* jobTitled(const QString& title)
    {
        for (int i = 0; i < form().items().count(); ++i) {
            if (form().items().at(i).title == title)
                return &form().items().at(i);
        }
        return nullptr;
    }

    // Runs the UI until no download is left, its last report included.
    bool waitForDownloads(int timeoutMs = kDownloadTimeoutMs)
    {
        const bool ended = QTest::qWaitFor([this] { return form().workers().running() == 0; }, timeoutMs);
        QCoreApplication::processEvents();
        return ended;
    }

    QStringList savedFiles() const { return QDir(saveDir_.path()).entryList(QDir::Files, QDir::Name); }
    QByteArray saved(const QString& name) const
    {
        QFile file(QDir(saveDir_.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool isTemporaryName(const QString& name)
    {
        static const QRegularExpression shape(QStringLiteral("^[a-z]{8}\\.flv$"));
        return shape.match(name).hasMatch();
    }

    QTemporaryDir saveDir_;
    QTemporaryDir programDir_;
    TestHttpServer server_;
};

}  // namespace lumetta::test
