#pragma once

#include <QWidget>

class QLabel;

namespace lumetta {

struct TItem;

// The video information window: a job's link, server, file, folder and format.
class T_InfoForm : public QWidget {
    Q_OBJECT
public:
    explicit T_InfoForm(QWidget* parent = nullptr);

    void showJob(const TItem& job);

    QLabel* LinkValue = nullptr;
    QLabel* ServerValue = nullptr;
    QLabel* FilenameValue = nullptr;
    QLabel* FolderValue = nullptr;
    QLabel* FormatValue = nullptr;
};

}  // namespace lumetta
