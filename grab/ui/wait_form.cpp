#include "grab/ui/wait_form.h"

namespace lumetta {

T_waitForm::T_waitForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("_waitForm"));
    setFixedSize(325, 79);
}

}  // namespace lumetta
