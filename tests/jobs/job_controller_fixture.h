#pragma once

// A jobs controller as the program makes one, without any window, over a
// list file and a save folder of its own, with real downloads from the
// loopback TLS server.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "intake/recogniser.h"
#include "jobs/job_controller.h"
#include "support/qt_printers.h"
#include "support/test_certificates.h"
#include "support/test_http_server.h"

namespace lumetta::test {

using namespace std::chrono_literals;

constexpr int kDownloadTimeoutMs = 60'000;
constexpr qint64 kMiB = 1024 * 1024;

class JobControllerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { trustTestCertificates(); }

    void TearDown() override
    {
        if (controller_ && !waitForDownloads()) {
            ADD_FAILURE() << "downloads still running at the end of the test";
            (void)controller_.release();
        }
    }

    // A controller as the program makes one at start, over the list file.
    // Progress is held back until a change or the close writes it, unless
    // the test asks for the program's own interval.
    JobController& startController(std::chrono::milliseconds progressInterval = std::chrono::hours(1))
    {
        JobControllerServices services;
        services.http.connectTimeout = 5s;
        services.http.stallTime = 30s;
        services.converter = saveDir_.filePath(QStringLiteral("no-converter"));
        services.storeFile = listPath();
        services.progressWriteInterval = progressInterval;
        controller_ = std::make_unique<JobController>(services);
        return *controller_;
    }
    JobController& controller() { return *controller_; }
    JobList& jobs() { return controller_->jobs(); }

    QString listPath() const { return listDir_.filePath(QStringLiteral("downloads.sqlite")); }
    // The list as the next run would find it.
    QList<TItem> kept() const
    {
        JobStore store(listPath());
        return store.open().jobs;
    }
    static QStringList titlesOf(const QList<TItem>& jobs)
    {
        QStringList titles;
        for (const TItem& job : jobs)
            titles.append(job.title);
        return titles;
    }

    // A link added and grabbed, as Add leaves it.
    int addJob(const QString& title, const QString& url, qint64 size)
    {
        EXPECT_TRUE(controller().admitLink(recogniseLink(QStringLiteral("http://www.lumetta.com/") + title)));
        const int newest = jobs().count() - 1;
        jobs().update(newest, [&](TItem& job) {
            job.title = title;
            job.url = url;
            job.size = size;
        });
        EXPECT_TRUE(controller().addGrabbedJob(0, saveDir_.path()));
        return newest;
    }

    bool waitForDownloads()
    {
        const bool ended = QTest::qWaitFor([this] { return controller_->workers().running() == 0; },
                                           kDownloadTimeoutMs);
        QCoreApplication::processEvents();
        return ended;
    }
    bool waitForProgress(int k, const QString& text)
    {
        return QTest::qWaitFor([&] { return jobs().at(k).progressText == text; }, kDownloadTimeoutMs);
    }

    QStringList savedFiles() const { return QDir(saveDir_.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir listDir_;
    QTemporaryDir saveDir_;
    TestHttpServer server_;
    std::unique_ptr<JobController> controller_;
};

}  // namespace lumetta::test
