#include "bench/engine_run.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "jobs/running_workers.h"
#include "jobs/ui_port.h"

namespace lumetta::bench {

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
            target.changed = [&] {
                if (stopWhen(target.job))
                    download.requestStop();
            };
        }
        QEventLoop loop;
        QObject::connect(&download, &QThread::finished, &loop, &QEventLoop::quit);
        download.start(QThread::LowestPriority);
        loop.exec();
        download.wait();
        QCoreApplication::processEvents();
        target.changed = nullptr;
    }
    port->close();
}

}  // namespace lumetta::bench
