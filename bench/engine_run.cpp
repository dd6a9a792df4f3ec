/*
 * Drives the download engine from a bench, with the calling thread playing the UI. runDownload
 * runs one TDownloadThread against a CountingTarget and spins a local event loop until the thread
 * ends. runJob goes through a JobController instead: it admits a link, fills the new row, starts
 * it and times the transfer from the model's dataChanged signals. Both functions deliver pending
 * events before returning, so the last report has reached the target or the row.
 */
#include "bench/engine_run.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "intake/recogniser.h"
#include "jobs/job_controller.h"
#include "jobs/running_workers.h"
#include "jobs/ui_port.h"

namespace lumetta::bench {

// The report is applied to the held job before the count and the callback, so changed always sees
// the job already updated.
void CountingTarget::downloadChanged(uint32_t, const std::function<void(TItem&)>& change)
{
    change(job);
    ++updates;
    if (changed)
        changed();
}

void runDownload(TDownloadThread::Setup setup, CountingTarget& target,
                 const std::function<bool(const TItem& job)>& stopWhen)
{
    target.job.status = kStatusDownloading;
    RunningWorkers workers;
    const std::shared_ptr<UiPort> port = UiPort::create(&target);
    {
        TDownloadThread download(std::move(setup), port, &target, workers);
        if (stopWhen) {
            // The callback holds download by reference, so it is cleared before download leaves
            // the inner block.
            target.changed = [&] {
                if (stopWhen(target.job))
                    download.requestStop();
            };
        }
        QEventLoop loop;
        QObject::connect(&download, &QThread::finished, &loop, &QEventLoop::quit);
        download.start(QThread::LowestPriority);
        loop.exec();
        // finished can quit the loop while the thread is still winding down. wait and then
        // processEvents make sure every queued report is delivered to target before changed is
        // cleared.
        download.wait();
        QCoreApplication::processEvents();
        target.changed = nullptr;
    }
    // The port is closed only after the inner block has destroyed the download thread.
    port->close();
}

JobRun runJob(const QString& url, qint64 size, const QString& folder, const QString& title, const QString& listFolder,
              int connections)
{
    JobControllerServices services;
    services.converter = folder + QStringLiteral("/no-converter");
    services.storeFile = listFolder + QStringLiteral("/downloads.sqlite");
    JobController controller(services);
    TransferSettings transfer;
    transfer.connections = connections;
    controller.setTransferSettings(transfer);
    controller.admitLink(recogniseLink(QStringLiteral("http://www.lumetta.com/") + title));
    // The admitted link is taken to be the last row of the model.
    const int k = controller.jobs().count() - 1;
    controller.jobs().update(k, [&](TItem& job) {
        job.title = title;
        job.url = url;
        job.size = size;
    });
    controller.addGrabbedJob(0, folder);

    JobRun run;
    QElapsedTimer timer;
    QEventLoop loop;
    // The transfer ends when the job says its stream is wholly there; the
    // run ends when the job is no longer downloading.
    QObject::connect(&controller.jobs(), &QAbstractItemModel::dataChanged, &loop, [&] {
        const TItem& job = controller.jobs().at(k);
        // The zero check keeps the first moment downloaded was seen; later row changes leave the
        // time as it is.
        if (job.downloaded && run.transferSeconds == 0)
            run.transferSeconds = timer.nsecsElapsed() / 1e9;
        if (job.status != kStatusDownloading)
            loop.quit();
    });
    timer.start();
    if (controller.start(k))
        loop.exec();
    // Workers may outlive the status change. Polling every 50 ms until none remain makes the row
    // read below final.
    while (controller.hasRunningWorkers())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    run.job = controller.jobs().at(k);
    controller.remove(k);
    return run;
}

}  // namespace lumetta::bench
