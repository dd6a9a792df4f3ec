/*
 * Builds the wait box by hand at fixed positions: a 325 by 79 frameless topmost tool window,
 * filled by a money-green panel that carries two labels and a Stop button. Showing it centres it
 * over the main window, and becoming active recolours the panel. Stop greys the button, waits ten
 * seconds through waits_, emits stopPressed, then closes the box.
 */
#include "grab/ui/wait_form.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "ui/ui_waits.h"
#include "ui/window_look.h"

namespace lumetta {

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

}  // namespace

// With no parent the box is a top-level window of its own; mainWindow is used only to centre it.
T_waitForm::T_waitForm(UiWaits* waits, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      waits_(waits),
      mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("_waitForm"));
    setWindowTitle(QStringLiteral("Please Wait"));
    setFixedSize(325, 79);
    look::setBackground(this, kSilver);

    RightAdvPanel = look::place<QFrame>(this, "RightAdvPanel", 0, 0, 325, 79);
    look::setBackground(RightAdvPanel, kMoneyGreen);

    WaitStaticText = look::place<QLabel>(RightAdvPanel, "WaitStaticText", 18, 14, 183, 17);
    WaitStaticText->setText(QStringLiteral("Please Wait (up to 3 minutes) ..."));
    WaitStaticText->setFont(look::tahoma(8, true));
    look::setTextColour(WaitStaticText, Qt::black);

    HTMLStaticText2 = look::place<QLabel>(RightAdvPanel, "HTMLStaticText2", 18, 37, 290, 33);
    HTMLStaticText2->setText(QStringLiteral(
        "If you are having problems in getting the video, please double-check your firewall configuration."));
    HTMLStaticText2->setFont(look::tahoma(8));
    HTMLStaticText2->setWordWrap(true);
    HTMLStaticText2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    look::setTextColour(HTMLStaticText2, QColor(0, 0, 255));

    Stop1AdvToolButton = look::place<QToolButton>(RightAdvPanel, "Stop1AdvToolButton", 215, 9, 84, 22);
    Stop1AdvToolButton->setText(QStringLiteral("Stop"));
    Stop1AdvToolButton->setFont(look::tahoma(8, true));
    Stop1AdvToolButton->setIcon(look::icon("process-stop", QStyle::SP_BrowserStop));
    Stop1AdvToolButton->setIconSize(QSize(16, 16));
    Stop1AdvToolButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Stop1AdvToolButton->setStyleSheet(QStringLiteral(
        "QToolButton { background-color: #FFFBF0; color: black; border: 1px solid black; }"
        "QToolButton:hover { border-color: #008080; }"
        "QToolButton:pressed { border-color: #000080; }"
        "QToolButton:disabled { color: #808080; }"));
    look::describe(Stop1AdvToolButton, Stop1AdvToolButton->text(), QStringLiteral("Stops looking for the video"));
    connect(Stop1AdvToolButton, &QToolButton::clicked, this, [this] { Stop1AdvToolButtonClick(); });
}

void T_waitForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void T_waitForm::FormShow()
{
    // The top-left corner is the main window's centre minus the box's own: a centre of (500, 400)
    // less (162, 39) puts the box at (338, 361). Without a main window the box stays where it is.
    if (mainWindow_)
        move(mainWindow_->geometry().center() - rect().center());
    raise();
}

void T_waitForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Losing activation sends the same event type, and that case is ignored.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void T_waitForm::FormActivate()
{
    // From the first activation on, the panel loses the money green set in the constructor, and
    // nothing sets it back.
    look::setBackground(RightAdvPanel, look::kWindowColour);
}

void T_waitForm::Stop1AdvToolButtonClick()
{
    Stop1AdvToolButton->setEnabled(false);
    // The button is drawn now so that it shows greyed before the pause.
    Stop1AdvToolButton->repaint();
    waits_->sleepMs(10000);
    emit stopPressed();
    // It is re-enabled before closing, so the box starts usable if it is shown again.
    Stop1AdvToolButton->setEnabled(true);
    close();
}

}  // namespace lumetta
