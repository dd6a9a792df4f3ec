#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QToolButton;

namespace lumetta {

class UiWaits;

// The small borderless box shown, topmost and centred over the main window,
// while a page is being grabbed. Its one button, Stop, ends the wait.
class T_waitForm : public QWidget {
    Q_OBJECT
public:
    T_waitForm(UiWaits* waits, QWidget* mainWindow);

    // Stop: greyed at once, a pause in which the grab may still finish, then
    // the wait ends (stopPressed) and the box closes.
    void Stop1AdvToolButtonClick();

    QFrame* RightAdvPanel = nullptr;
    QLabel* WaitStaticText = nullptr;
    QLabel* HTMLStaticText2 = nullptr;
    QToolButton* Stop1AdvToolButton = nullptr;

signals:
    void stopPressed();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormShow();
    void FormActivate();

    UiWaits* waits_;
    QWidget* mainWindow_;
};

}  // namespace lumetta
