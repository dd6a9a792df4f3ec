#pragma once

#include <QWidget>

namespace lumetta {

// The small borderless box shown while a page is being grabbed.
class T_waitForm : public QWidget {
    Q_OBJECT
public:
    explicit T_waitForm(QWidget* parent = nullptr);
};

}  // namespace lumetta
