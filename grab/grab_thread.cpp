/*
 * Fills a job from a link on a worker thread: it clears the job's page values, fetches and cuts
 * the page, checks that it holds a stream, then probes that stream for its size and validator.
 * Each change goes to the UI thread as a closure tagged with the grab's number. Execute posts
 * grabFinished after grab returns on every path, including after a stop or a failure.
 */
#include "grab/grab_thread.h"

#include "http/http_client.h"
#include "grab/grab_target.h"
#include "grab/page_cutter.h"
#include "grab/page_request.h"
#include "intake/ascii_text.h"
#include "intake/intake_texts.h"
#include "jobs/running_workers.h"
#include "jobs/titem.h"
#include "jobs/ui_port.h"

namespace lumetta {

TLumettaGrabThread::TLumettaGrabThread(Setup setup, std::shared_ptr<UiPort> port, GrabTarget* target,
                                       RunningWorkers& workers)
    : WorkerThread(std::move(port), workers), setup_(std::move(setup)), target_(target)
{
    // Requests made from these options carry the thread's stop flag, so a stop can end a page
    // fetch or probe that is under way; that ending is the Stopped kind caught below.
    setup_.http.stop = stopFlag();
}

void TLumettaGrabThread::report(std::function<void(TItem&)> change)
{
    // The target and grab number are captured by value, so the UI thread can drop reports of an
    // older grab.
    port().post([target = target_, number = setup_.grabNumber, change = std::move(change)] {
        target->grabChanged(number, change);
    });
}

void TLumettaGrabThread::showError(const QString& text)
{
    // This uses call rather than post, so the thread waits until the UI has shown the box and goes
    // on only after it is dismissed.
    port().call([target = target_, text] { target->showGrabError(text); });
}

void TLumettaGrabThread::Execute()
{
    grab();
    port().post([target = target_, number = setup_.grabNumber] { target->grabFinished(number); });
}

void TLumettaGrabThread::grab()
{
    const QString link = trimBlanksAndControls(setup_.link);
    report([link](TItem& job) {
        job.title.clear();
        job.Length.clear();
        job.views.clear();
        job.favorited.clear();
        job.link = link;
    });

    const std::optional<QString> page = fetchPage(link);
    if (!page || stopped())
        return;
    const PageValues values = cutPageValues(*page);
    report([values](TItem& job) {
        job.title = values.title;
        job.favorited = values.favorited;
        job.views = values.views;
    });
    if (stopped())
        return;

    // A page without a title or without a stream holds no video: it is told
    // once, and nothing is asked of an address that names no host.
    const QString address = cutStreamAddress(*page);
    if (values.title.isEmpty() || !namesAHost(address)) {
        report([](TItem& job) { job.title.clear(); });
        showError(texts::kNoVideoFound);
        return;
    }
    report([address](TItem& job) { job.url = address; });
    http::ProbedStream stream;
    // The zero stays when the probe fails or is stopped, because the report below runs on every
    // path and sets the job's size to 0.
    stream.size = 0;
    try {
        stream = http::probe(address, setup_.http);
    } catch (const HttpError& error) {
        if (error.kind() != HttpError::Kind::Stopped)
            showError(error.message() + QStringLiteral("\r\nError3 ") + address);
    } catch (const std::exception& error) {
        showError(QString::fromLocal8Bit(error.what()) + QStringLiteral("\r\nError3 ") + address);
    }
    report([stream](TItem& job) {
        job.size = stream.size;
        // The stream's version as the grab saw it; a download keeps that of
        // the bytes it has.
        job.validator = stream.validator;
    });
}

std::optional<QString> TLumettaGrabThread::fetchPage(const QString& link)
{
    QString failure;
    try {
        return http::getText(pageAddress(link), pageRequestOptions(setup_.http));
    } catch (const HttpError& error) {
        if (error.kind() != HttpError::Kind::Stopped)
            failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    report([](TItem& job) { job.title.clear(); });
    // A stop leaves failure empty, so the title is cleared but no box appears.
    if (!failure.isEmpty())
        showError(failure + QStringLiteral("\r\nError2"));
    return std::nullopt;
}

}  // namespace lumetta
