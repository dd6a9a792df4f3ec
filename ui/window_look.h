#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QStyle>
#include <QWidget>

namespace lumetta::look {

// The window colour of the main window and its panels.
inline const QColor kWindowColour{200, 158, 161};
inline const QColor kPanelBorder{255, 153, 0};
inline const QColor kNavy{0, 0, 128};
inline const QColor kGreyText{128, 128, 128};

// "MS Sans Serif" at 8 points where the system has it, a plain sans otherwise.
QFont windowFont();
QFont smallFont();
QFont tahoma(int points, bool bold = false);

// The desktop theme's icon, or Qt's own standard one.
QIcon icon(const char* themeName, QStyle::StandardPixmap fallback);

// A control of class W at a fixed place in `parent`, named for tests and
// style sheets.
template <typename W>
W* place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// What a screen reader says of a control: its name and what it is for.
void describe(QWidget* widget, const QString& name, const QString& description);

void setTextColour(QWidget* widget, const QColor& colour);
void setPlaceholderColour(QWidget* widget, const QColor& colour);
void setBackground(QWidget* widget, const QColor& colour);

}  // namespace lumetta::look
