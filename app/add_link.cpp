// Add: a pasted link becomes a ready row of the download list, with the
// page grabbed in a worker while the wait window is up.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "app/main_form.h"
#include "ui/message_boxes.h"
#include "grab/grab_thread.h"
#include "grab/ui/wait_form.h"
#include "intake/intake_texts.h"
#include "intake/recogniser.h"
#include "settings/ui/proxy_form.h"

namespace lumetta {

RecogniseResult T_mainForm::recognise_link()
{
    const RecogniseResult result = recogniseLink(LinkAdvLUEdit->text());
    LinkAdvLUEdit->setText(result.link);
    for (int i = 0; i < result.invalidCount; ++i)
        services_.boxes->show(texts::kErrorCaption, texts::invalidLinkMessage(), BoxIcon::Error);
    return result;
}

void T_mainForm::AddAdvToolButtonClick()
{
    // While a page is being grabbed the list must hold still.
    if (controller_.listHeld() || controller_.isClosing())
        return;
    const RecogniseResult result = recognise_link();
    if (!controller_.admitLink(result)) {
        services_.boxes->show(texts::kErrorCaption, texts::kNothingToAdd, BoxIcon::Error);
        enable_buttons();
        return;
    }

    // The list holds still until the new job has its row: the flow pumps
    // messages while it waits, and a second Add or a Remove coming through
    // then would change which job is the newest.
    setGrabbing(true);
    runGrab(result.link);
    const bool added = controller_.addGrabbedJob(AviAdvComboBox->currentIndex(), SaveAdvDirectoryEdit->text());
    if (added)
        selectNewRow();
    setGrabbing(false);
    if (added && AutoCheckBox->isChecked())
        StartAdvToolButtonClick();
}

void T_mainForm::addLinks(const QStringList& links)
{
    handedLinks_ += links;
    if (!handedLinks_.isEmpty())
        handedLinkTimer_.start();
}

void T_mainForm::addNextHandedLink()
{
    if (controller_.isClosing()) {
        handedLinks_.clear();
        handedLinkTimer_.stop();
        return;
    }
    // One flow at a time, and none under a box the user has yet to answer:
    // a flow started from that box's loop would hold the box's caller back
    // until it ended.
    if (controller_.listHeld() || QApplication::activeModalWidget())
        return;
    LinkAdvLUEdit->setText(handedLinks_.takeFirst());
    if (handedLinks_.isEmpty())
        handedLinkTimer_.stop();
    AddAdvToolButtonClick();
}

void T_mainForm::runGrab(const QString& link)
{
    TLumettaGrabThread::Setup setup;
    setup.grabNumber = ++grabNumber_;
    setup.link = link;
    setup.http = services_.http;
    set_proxy(setup.http, proxyForm_ ? proxyForm_->currentProxy() : ProxySettings{});

    auto* grab = new TLumettaGrabThread(std::move(setup), port_, this, workers());
    connect(grab, &QThread::finished, grab, &QObject::deleteLater);
    grab_thread_ = grab;

    items().update(items().count() - 1, [](TItem& job) { job.title.clear(); });
    grab_done_ = false;
    grab->start(QThread::LowestPriority);
    QCoreApplication::processEvents();

    waitForm_->show();
    QEventLoop wait;
    waitLoop_ = &wait;
    if (!grab_done_)
        wait.exec();
    waitLoop_ = nullptr;

    waitForm_->hide();
    QCoreApplication::processEvents();
}

TLumettaGrabThread* T_mainForm::grab_thread() const
{
    return grab_thread_.data();
}

void T_mainForm::setGrabbing(bool grabbing)
{
    controller_.holdList(grabbing);
    AddAdvToolButton->setEnabled(!grabbing);
    enable_buttons();
}

void T_mainForm::setGrabDone()
{
    grab_done_ = true;
    if (waitLoop_)
        waitLoop_->quit();
}

void T_mainForm::grabChanged(int grabNumber, const std::function<void(TItem&)>& change)
{
    // Once the wait is over the job is the flow's: what a stopped grab
    // reports later reaches neither it nor a later job.
    if (grab_done_ || grabNumber != grabNumber_ || items().isEmpty())
        return;
    items().update(items().count() - 1, change);
}

void T_mainForm::grabFinished(int grabNumber)
{
    if (!grab_done_ && grabNumber == grabNumber_)
        setGrabDone();
}

void T_mainForm::showGrabError(const QString& text)
{
    services_.boxes->show(texts::kErrorCaption, text, BoxIcon::Error);
}

void T_mainForm::waitWindowStopped()
{
    if (grab_done_)
        return;
    if (grab_thread_ && grab_thread_->isRunning())
        grab_thread_->requestStop();
    // What the grab reported before Stop is queued already (a grab that
    // ended during Stop's pause has reported everything): the wait ends
    // behind those reports, so the flow goes on with all of them.
    port_->post([this, number = grabNumber_] { grabFinished(number); });
}

void T_mainForm::LinkAdvLUEditKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        AddAdvToolButtonClick();
}

}  // namespace lumetta
